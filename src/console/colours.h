#pragma once

#include <cstdint>

namespace rx11::colour {

// The PC's text colour numbers (0-15); backgrounds take the first eight.
inline constexpr uint8_t kBlack = 0;
inline constexpr uint8_t kCyan = 3;
inline constexpr uint8_t kMagenta = 5;
inline constexpr uint8_t kWhite = 15;

}  // namespace rx11::colour
