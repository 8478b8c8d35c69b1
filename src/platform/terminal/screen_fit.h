#pragma once

#include <optional>
#include <string>

#include "platform/pc/screen.h"

namespace rx11 {

// How the 80x25 screen model shows on the user's terminal. From 25 rows up it shows whole at
// the top left. A terminal of 24 rows (the default of most terminal windows) shows it without
// one row that is blank at that moment: the lowest blank row that does not hold the cursor,
// so that whatever stands above it keeps its place. While no row can be left out, and on a
// terminal smaller than 80x24, a request to enlarge it, naming the size it has and the size
// it needs, stands in place of the screen.
struct ScreenFit {
  std::optional<int> left_out;  // the screen row (1-25) not shown
  std::string request;          // empty while the screen is shown

  bool Shown() const { return request.empty(); }
  // The terminal's row (from 0) of a screen row that is shown.
  int TerminalRow(int screen_row) const;
};

inline constexpr int kFewestRows = Screen::kRows - 1;

ScreenFit FitScreen(const Screen& screen, int rows, int columns);

}  // namespace rx11
