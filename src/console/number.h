#pragma once

#include <cstdint>
#include <string_view>

namespace rx11 {

// Converts `text` to a 32-bit signed number: leading blanks, an optional sign, then decimal
// digits or `$` and up to eight significant hexadecimal digits, and nothing else. Returns 0
// when the text is valid; otherwise a non-zero status (the 1-based position of the offending
// character) with `value` 0.
int ParseNumber(std::string_view text, int32_t& value);

}  // namespace rx11
