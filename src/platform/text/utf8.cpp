/*
 * Converts between UTF-8 bytes and code points, one character at a time, with no state between
 * calls.
 */
#include "platform/text/utf8.h"

#include <cstdint>

namespace rx11 {
namespace {

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

// Needs i < text.size(). `code_point` may hold a partial value when 0 is returned, so look at the
// length first.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& code_point) {
  const auto lead = static_cast<uint8_t>(text[i]);
  size_t length = 0;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<uint8_t>(text[i + k]);
    if (!IsContinuation(byte)) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 02, 82, 20AC.
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  // Indexed by length: the smallest code point that needs so many bytes. E0 80 80 decodes to 0,
  // below 800h, and is refused as overlong.
  const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < shortest[length] || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  return length;
}

// The lead byte takes the top bits and the rest follow in sixes: U+20AC gives E2 82 AC.
void AppendUtf8(char32_t code_point, std::string& text) {
  const auto byte = [&text](uint32_t b) { text += static_cast<char>(b); };
  const uint32_t c = code_point;
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

}  // namespace rx11
