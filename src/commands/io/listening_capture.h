#pragma once

#include <cstdint>
#include <vector>

#include "commands/io/progress.h"
#include "platform/clock.h"
#include "platform/pc/pc.h"
#include "rx11/frames.h"

namespace rx11 {

// A capture of the dump the RX11 sends by itself (its panel's dump): nothing is sent, not even
// a request. Waits without limit for a dump to begin, passing over every other message; a dump
// of the other kind is exit_status::kDataError. Once the dump has begun, it is taken as a
// requested one is (transfers.h): each byte within `timeout` of the one before, then the same
// checks. Only a signal ends the wait.
std::vector<uint8_t> ListenForDump(Pc& pc, message::Dump kind, Duration timeout,
                                   Progress& progress);

}  // namespace rx11
