#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rx11 {

// The length of the UTF-8 sequence that starts at text[i], with its code point in
// `code_point`; 0 when the bytes there are not valid UTF-8 (a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate, beyond U+10FFFF). ASCII is length 1.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& code_point);

// Appends `code_point` (at most U+10FFFF, no surrogate) to `text` in UTF-8.
void AppendUtf8(char32_t code_point, std::string& text);

}  // namespace rx11
