#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/screen.h"

namespace rx11::testing {

// The attribute of text written after ResetScreen.
inline constexpr uint8_t kWhiteOnBlack = 0x0F;

// `text` padded with blanks to a whole 80-column row, as Screen::RowText gives it.
std::string Row(std::string_view text);

// The whole screen shows `rows` from the top and blank rows below them, every cell white on
// black.
void ExpectWhiteOnBlackScreen(const Screen& screen, std::span<const std::string_view> rows);

}  // namespace rx11::testing
