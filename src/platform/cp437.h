#pragma once

#include <cstdint>
#include <optional>

namespace rx11 {

// The glyph the PC's character generator shows for a code page 437 byte, as a Unicode code
// point. The control codes 01-1F and 7F have pictures (smileys, card suits, arrows, the house);
// 00 shows blank.
char32_t Cp437Glyph(uint8_t byte);

// The code page 437 byte whose glyph is `c`; none when code page 437 has no such character.
std::optional<uint8_t> Cp437FromUnicode(char32_t c);

}  // namespace rx11
