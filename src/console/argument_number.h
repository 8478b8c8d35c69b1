#pragma once

#include <cstdint>
#include <string_view>

namespace rx11 {

// Converts a number given on the command line or in a setup file: ParseNumber's texts, and
// `0x` or `0X` in the place of `$` (`0x24` is `$24`, 36), since an unquoted `$24` is one of
// the shell's own words. The menus' prompts keep ParseNumber alone. Returns 0 when the text is
// valid; otherwise a non-zero status (the 1-based position of the offending character in
// `text`) with `value` 0.
int ParseArgumentNumber(std::string_view text, int32_t& value);

}  // namespace rx11
