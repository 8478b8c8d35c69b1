/*
 * Copies text character by character, putting '?' for whatever a terminal could act on or not
 * decode.
 */
#include "platform/text/printable.h"

#include <cstddef>
#include <cstdint>

#include "platform/text/utf8.h"

namespace rx11 {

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
    // An invalid byte is passed alone, so E2 82 cut short gives two '?'; the valid pair C2 9B
    // (U+009B) gives one.
    if (length == 0 || code_point <= 0x9F) {
      shown += '?';
      i += length == 0 ? 1 : length;
      continue;
    }
    shown.append(text.substr(i, length));
    i += length;
  }
  return shown;
}

}  // namespace rx11
