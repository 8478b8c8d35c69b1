#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace rx11 {

// A tempo in tenths of a beat a minute: 1205 is 120.5 BPM. MIDI clock runs at 24 timing clocks
// a beat.
struct Tempo {
  int tenths;
  bool operator==(const Tempo&) const = default;
};
inline constexpr int kClocksPerBeat = 24;
inline constexpr Tempo kSlowestTempo{200};
inline constexpr Tempo kFastestTempo{3000};

// BPM as typed: digits with at most one decimal after a point (`120`, `120.0`, `120.5`), from 20
// to 300; none for anything else.
std::optional<Tempo> ParseTempo(std::string_view text);

// "120.5", "120" (with `decimal`, "120.0").
std::string TempoText(Tempo tempo, bool decimal);

// `tempo` moved by `tenths`, kept within 20-300 BPM.
Tempo Nudged(Tempo tempo, int tenths);

// The instant of timing clock `k` counted from clock 0 at `origin`: origin + k × 60 s /
// (24 × BPM), to the nanosecond below. Each clock gets its own instant from the origin, never an
// interval added to the one before, so that neither rounding nor a late wake-up adds up.
Time ClockInstant(Time origin, uint64_t k, Tempo tempo);

}  // namespace rx11
