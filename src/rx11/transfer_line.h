#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/pc/pc.h"

namespace rx11 {

// Row 12, below the "Loading ..." or "Sending ..." message: how far a dump transfer has got,
// written over whatever the row held, the cursor left where it was. A dump takes 2.6 s at the
// wire rate and an instrument that does not answer would leave the screen still for ever.
inline constexpr int kTransferRow = 12;

// The count of a transfer, written at most ten times a second (each write is a frame for the
// terminal) and once more at the end.
struct TransferCount {
  const char* verb;  // "Received", "Sent"
  size_t total;
  bool shown = false;
  size_t shown_done = 0;  // the count on the screen
  Time next{};            // the next write may come at this time
};

void ShowTransferLine(TextConsole& con, std::string_view text);
void ClearTransferLine(TextConsole& con);
// `done` bytes have gone; `last` writes the count whatever the time.
void ShowCount(Pc& pc, TransferCount& count, size_t done, bool last = false);
// When the count on the screen is behind `done`: the time to write it anyway, so that a
// transfer that stops or pauses shows where it is.
std::optional<Time> CountDue(const TransferCount& count, size_t done);

}  // namespace rx11
