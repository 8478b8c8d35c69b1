/*
 * Fits the screen model to the terminal's size: FitScreen chooses by that size and by what the
 * screen holds at the moment, and TerminalRow then maps rows by that choice.
 */
#include "platform/terminal/screen_fit.h"

#include <cstdint>
#include <string>

namespace rx11 {

namespace {

// The glyphs of code page 437 that show nothing: the space and FFh, the no-break space.
bool IsBlank(uint8_t ch) {
  return ch == ' ' || ch == 0xFF;
}

bool RowIsBlank(const Screen& screen, int row) {
  for (int column = 1; column <= Screen::kColumns; ++column) {
    if (!IsBlank(screen.At(column, row).ch)) return false;
  }
  return true;
}

std::optional<int> RowToLeaveOut(const Screen& screen) {
  const int cursor_row = screen.WindowTop() + screen.CursorY() - 1;
  for (int row = Screen::kRows; row >= 1; --row) {
    if (row != cursor_row && RowIsBlank(screen, row)) return row;
  }
  return std::nullopt;
}

std::string EnlargeRequest(int rows, int columns, int rows_needed) {
  return "The terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
         "; please enlarge it to " + std::to_string(Screen::kColumns) + "x" +
         std::to_string(rows_needed);
}

}  // namespace

int ScreenFit::TerminalRow(int screen_row) const {
  // With row 24 left out, row 23 lands at 22 and row 25 at 23; row 24 itself must not be asked
  // for.
  return screen_row - 1 - (left_out && screen_row > *left_out ? 1 : 0);
}

ScreenFit FitScreen(const Screen& screen, int rows, int columns) {
  ScreenFit fit;
  if (rows >= Screen::kRows && columns >= Screen::kColumns) return fit;
  if (rows < kFewestRows || columns < Screen::kColumns) {
    fit.request = EnlargeRequest(rows, columns, kFewestRows);
    return fit;
  }
  // Past both checks the terminal has exactly 24 rows and enough columns, so one blank row is all
  // it takes.
  fit.left_out = RowToLeaveOut(screen);
  if (!fit.left_out) fit.request = EnlargeRequest(rows, columns, Screen::kRows);
  return fit;
}

}  // namespace rx11
