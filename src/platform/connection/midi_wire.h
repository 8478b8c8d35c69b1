#pragma once

#include <chrono>

#include "platform/clock.h"

namespace rx11 {

// The time one byte takes on a MIDI cable: ten bits (start, eight data, stop) at 31,250 baud,
// 320 us, so 3125 bytes a second.
inline constexpr Duration kMidiWireByte = std::chrono::microseconds(320);

}  // namespace rx11
