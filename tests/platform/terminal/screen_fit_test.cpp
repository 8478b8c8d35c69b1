/*
 * Builds 25-row screens with chosen blank rows and checks how FitScreen lays them out on a
 * terminal of a given size. A screen is shown whole, shown with one blank row left out, or not
 * shown, with a request for more room instead.
 */
#include "platform/terminal/screen_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace rx11 {
namespace {

// A screen with text on every row but the blank ones, the cursor on `cursor_row`.
Screen ScreenWithBlankRows(std::initializer_list<int> blank, int cursor_row) {
  Screen screen;
  for (int row = 1; row <= Screen::kRows; ++row) {
    if (std::find(blank.begin(), blank.end(), row) != blank.end()) continue;
    // Each row gets its glyph in a different column (row 1 in column 2, row 25 in column 26), so a
    // row counts as filled wherever its text stands.
    screen.MoveCursor(row % Screen::kColumns + 1, row);
    screen.PutGlyph('x');
  }
  // Set last, because filling the rows moves the cursor.
  screen.MoveCursor(1, cursor_row);
  return screen;
}

TEST(ScreenFit, WholeFrom25RowsAnd80Columns) {
  const Screen screen = ScreenWithBlankRows({}, 1);
  for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{60, 200}}) {
    const ScreenFit fit = FitScreen(screen, rows, columns);
    EXPECT_TRUE(fit.Shown());
    EXPECT_EQ(fit.left_out, std::nullopt);
    // Screen rows count from 1, terminal rows from 0.
    EXPECT_EQ(fit.TerminalRow(25), 24);
  }
}

TEST(ScreenFit, At24RowsLeavesOutTheLowestBlankRowThatDoesNotHoldTheCursor) {
  // Lowest means the greatest row number. With rows 1 and 12 blank and the cursor on 12, row 12
  // must stay, so row 1 goes.
  const struct {
    std::initializer_list<int> blank;
    int cursor_row;
    int left_out;
  } cases[] = {
      {{1, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}, 14, 25},  // the main menu
      {{1, 24}, 25, 24},                                          // a selector's empty row
      {{1, 12, 24}, 12, 24},
      {{1, 12}, 12, 1},
      {{7, 25}, 25, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left_out);
    const ScreenFit fit = FitScreen(ScreenWithBlankRows(c.blank, c.cursor_row), 24, 80);
    EXPECT_TRUE(fit.Shown());
    EXPECT_EQ(fit.left_out, c.left_out);
  }
}

TEST(ScreenFit, RowsBelowTheOneLeftOutMoveUpOneRow) {
  const ScreenFit fit = FitScreen(ScreenWithBlankRows({24}, 25), 24, 80);
  ASSERT_EQ(fit.left_out, 24);
  EXPECT_EQ(fit.TerminalRow(1), 0);
  EXPECT_EQ(fit.TerminalRow(23), 22);
  EXPECT_EQ(fit.TerminalRow(25), 23);
}

// Blank is a matter of glyphs: a row of a coloured window that holds no text is blank, one
// character anywhere in it is not.
TEST(ScreenFit, ABlankRowHoldsOnlySpacesOrNoBreakSpacesInAnyColour) {
  Screen screen = ScreenWithBlankRows({20, 21}, 25);
  screen.SetWindow(1, 20, 80, 21);
  screen.SetBackground(3);
  screen.ClearWindow();
  screen.PutGlyph(0xFF);
  // Positions count from the window's corner, so this is screen row 21. The 0x00 put there counts
  // as text; were it blank, row 21 would be left out instead of 20.
  screen.MoveCursor(1, 2);
  screen.PutGlyph(0x00);
  screen.SetWindow(1, 1, 80, 25);
  screen.MoveCursor(1, 25);
  EXPECT_EQ(FitScreen(screen, 24, 80).left_out, 20);
}

TEST(ScreenFit, AsksForMoreRoomNamingTheSizeItHasAndTheSizeItNeeds) {
  // The request gives columns before rows, the reverse of FitScreen's arguments. It asks for 24
  // rows if a blank row can go, else 25: row 9 is blank in the second case but holds the cursor.
  const struct {
    Screen screen;
    int rows, columns;
    const char* request;
  } cases[] = {
      {ScreenWithBlankRows({}, 1), 24, 80, "The terminal is 80x24; please enlarge it to 80x25"},
      {ScreenWithBlankRows({9}, 9), 24, 120, "The terminal is 120x24; please enlarge it to 80x25"},
      {ScreenWithBlankRows({1, 2}, 3), 23, 80, "The terminal is 80x23; please enlarge it to 80x24"},
      {ScreenWithBlankRows({1, 2}, 3), 40, 79, "The terminal is 79x40; please enlarge it to 80x24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const ScreenFit fit = FitScreen(c.screen, c.rows, c.columns);
    EXPECT_FALSE(fit.Shown());
    EXPECT_EQ(fit.request, c.request);
  }
}

}  // namespace
}  // namespace rx11
