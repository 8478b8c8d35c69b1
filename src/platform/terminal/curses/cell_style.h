#pragma once

#include <cstdint>

namespace rx11 {

// How many colours the terminal shows.
enum class ColourDepth { kNone, kEight, kSixteen };

// How a PC text attribute is drawn: curses colour numbers (-1 where colour is not used), bold
// for a bright text colour the terminal cannot show, reverse video and bold for what colour
// marks on a terminal without it, and the colour pair that holds the two colours.
// Pairs are numbered from 0 up to the number of colour combinations, light grey on black
// (curses' own pair 0) being 0, so that a terminal with just that many pairs can show them all.
struct CellStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
  int pair = 0;
  bool operator==(const CellStyle&) const = default;
};
CellStyle StyleFor(uint8_t attribute, ColourDepth depth);

}  // namespace rx11
