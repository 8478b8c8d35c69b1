/*
 * Makes text printable by putting '?' in place of control characters and bytes that are not valid
 * UTF-8. Printable handles ASCII itself and asks DecodeUtf8 about the rest.
 */
#include "platform/printable.h"

#include <cstddef>
#include <cstdint>

namespace rx11 {
namespace {

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence that starts text[i] and its code point; 0 when the bytes
// there are not valid UTF-8.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& code_point) {
  const auto lead = static_cast<uint8_t>(text[i]);
  size_t length = 0;
  // C0 and C1 could only start overlong forms, and leads above F4 only code points past 10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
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
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, by length: E0 80 80 decodes to 0, below the 0x800 that three bytes
  // need.
  if (code_point < shortest[length] || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  return length;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte < 0x80) {
      shown += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
      ++i;
      continue;
    }
    char32_t code_point = 0;
    const size_t length = DecodeUtf8(text, i, code_point);
    if (length == 0 || code_point <= 0x9F) {
      shown += '?';
      // An invalid byte is skipped alone, so what follows is still read: E2 41 gives "?A". A valid
      // C2 9B, a control character, gives one '?' for both bytes.
      i += length == 0 ? 1 : length;
      continue;
    }
    shown.append(text.substr(i, length));
    i += length;
  }
  return shown;
}

}  // namespace rx11
