#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rx11 {

// The glyph the PC's character generator shows for a code page 437 byte, as a Unicode code
// point. The control codes 01-1F and 7F have pictures (smileys, card suits, arrows, the house);
// 00 shows blank.
char32_t Cp437Glyph(uint8_t byte);

// The code page 437 byte a typed character `c` gives: none when code page 437 has no such
// character, or when its byte is a control code (the pictures of 01-1F are shown, never typed).
std::optional<uint8_t> Cp437FromUnicode(char32_t c);

// UTF-8 text (a device or port name) as code page 437 bytes for the screen: each character
// that has a printable code page 437 form gives that byte; every other character, control
// codes included, and every byte that is not valid UTF-8 gives '?'.
std::string Cp437FromUtf8(std::string_view text);

}  // namespace rx11
