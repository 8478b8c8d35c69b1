#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace rx11 {

// The drum and instrument selectors: each shows its choices in a cyan window at the foot of
// the screen, sets `quit` when the user answers Q (it never clears it) and leaves the screen
// as ResetScreen does, the windows still visible.

// Asks for a drum A-P in a window on rows 20-25 and returns its index 0-15 (0 after Q).
// Leaves the cursor at column 1, row 16, where the caller asks for the drum's value.
uint8_t SelectDrum(Pc& pc, bool& quit);

// Asks for a drum group 1-9 in a window on rows 21-25, then, in a magenta window on rows
// 16-19, for one of the group's variations. Sets `param` to the group's instrument change
// parameter (74-7C hex) and `value` to the variation index (variation number - 1); after Q
// both are left as they were.
void SelectInstrument(Pc& pc, bool& quit, uint8_t& param, uint8_t& value);

}  // namespace rx11
