#pragma once

#include <string>
#include <string_view>

namespace rx11 {

// `text` made safe to show on a terminal: every control code (C0, DEL, and C1 whether written
// as one byte or in UTF-8) and every byte that is not part of valid UTF-8 becomes '?'; other
// characters stay as they are. Names from the command line or from a MIDI stack go through
// this before they are shown, so that none of their bytes can act on the terminal.
std::string Printable(std::string_view text);

}  // namespace rx11
