#include "platform/terminal/curses/cell_style.h"

#include <ncurses.h>

#include <array>

namespace rx11 {

namespace {

// The PC's colour order (blue is 1, red 4) against curses' (red is 1, blue 4).
constexpr std::array<int, 8> kCursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};
constexpr int kBright = 8;
constexpr int kPcBlack = 0;
constexpr int kPcCyan = 3;

// The menus are light text on black; what they mark, they mark with the background of a
// window: cyan for the lists asked first (drums, drum groups, pattern/song banks), magenta for
// the variations asked after a group and for the parameter banks. Without colour a window is
// in reverse video, and one in any colour but cyan bold as well, so the two stay told apart.
CellStyle MonochromeStyle(int back) {
  CellStyle style;
  style.reverse = back != kPcBlack;
  style.bold = style.reverse && back != kPcCyan;
  return style;
}

}  // namespace

CellStyle StyleFor(uint8_t attribute, ColourDepth depth) {
  const int text = attribute & 0x0F;
  const int back = (attribute >> 4) & 0x0F;
  CellStyle style;
  switch (depth) {
    case ColourDepth::kNone:
      return MonochromeStyle(back & 7);
    case ColourDepth::kEight:
      style.foreground = kCursesColour[text & 7];
      style.background = kCursesColour[back & 7];
      style.bold = (text & kBright) != 0;
      style.pair = (style.foreground ^ COLOR_WHITE) + 8 * style.background;
      return style;
    case ColourDepth::kSixteen:
      style.foreground = kCursesColour[text & 7] + (text & kBright);
      style.background = kCursesColour[back & 7] + (back & kBright);
      style.pair = (style.foreground ^ COLOR_WHITE) + 16 * style.background;
      return style;
  }
  return style;
}

}  // namespace rx11
