/*
 * Drives a Screen through its public calls and reads the cells back to check writing, wrapping,
 * scrolling, windows, colours and control codes. Cursor positions count from 1 inside the current
 * window, while SetWindow, At and RowText use whole-screen coordinates, so many expectations
 * convert between the two. To prove that an operation stays in its window, a test calls Paint,
 * then sets the window and acts, and finally asks OutsideHolds about the other cells. The window
 * must be set after Paint, which leaves the whole screen as the window.
 */
#include "platform/pc/screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace rx11 {
namespace {

constexpr uint8_t kCyan = 3;
constexpr uint8_t kMagenta = 5;
constexpr uint8_t kWhite = 15;

// Fills every cell of the whole screen but the bottom right one (writing there would scroll)
// with `ch`, so that a test can see which cells a later operation touched.
void Paint(Screen& screen, char ch) {
  // Starting from the full window makes the 80 * 25 - 1 = 1999 writes run over every row, whatever
  // window was set before. `ch` must be a character that Put shows; a control code would move the
  // cursor instead. The second SetWindow takes the cursor back to the top left.
  screen.SetWindow(1, 1, Screen::kColumns, Screen::kRows);
  for (int i = 0; i < Screen::kColumns * Screen::kRows - 1; ++i) screen.Put(ch);
  screen.SetWindow(1, 1, Screen::kColumns, Screen::kRows);
}

// Whether every painted cell outside columns x1-x2, rows y1-y2 still holds `ch`.
bool OutsideHolds(const Screen& screen, int x1, int y1, int x2, int y2, char ch) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      // With x2 below x1 no column is inside, so 1, 1, 0, 0 checks the whole painted screen.
      const bool inside = x1 <= column && column <= x2 && y1 <= row && row <= y2;
      const bool unpainted = column == Screen::kColumns && row == Screen::kRows;
      if (!inside && !unpainted && screen.At(column, row).ch != static_cast<uint8_t>(ch))
        return false;
    }
  }
  return true;
}

// Both columns are 1-based and included: 10 to 21 gives 12 characters from index 9.
std::string Span(const Screen& screen, int row, int x1, int x2) {
  return screen.RowText(row).substr(static_cast<size_t>(x1 - 1), static_cast<size_t>(x2 - x1 + 1));
}

TEST(Screen, StartsBlankWithTheCursorAtTheTopLeftOfTheWholeScreen) {
  Screen screen;
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 1);
  EXPECT_EQ(screen.WindowRight(), 80);
  EXPECT_EQ(screen.WindowBottom(), 25);
}

TEST(Screen, WritesWithTheCurrentColours) {
  Screen screen;
  screen.SetTextColor(kWhite);
  screen.SetBackground(kCyan);
  screen.Put('A');
  screen.SetTextColor(kMagenta);
  screen.Put('B');
  // An attribute is background * 16 + text colour: 3 * 16 + 15 = 0x3F. The A keeps its white when
  // the text colour changes afterwards.
  EXPECT_EQ(screen.At(1, 1), (Cell{'A', 0x3F}));
  EXPECT_EQ(screen.At(2, 1), (Cell{'B', 0x35}));
  EXPECT_EQ(screen.Attribute(), 0x35);
}

TEST(Screen, WrapsAtTheWindowsLastColumnToItsFirstColumn) {
  Screen screen;
  Paint(screen, '.');
  screen.SetWindow(11, 5, 20, 8);
  // Ten characters fill columns 11-20 exactly. The wrap comes with the tenth one, not with the
  // next write, so the cursor is on row 2 before ab arrives.
  screen.Put("0123456789");
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 2);
  screen.Put("ab");
  EXPECT_EQ(Span(screen, 5, 10, 21), ".0123456789.");
  EXPECT_EQ(Span(screen, 6, 10, 21), ".ab.........");
  EXPECT_TRUE(OutsideHolds(screen, 11, 5, 20, 8, '.'));
}

TEST(Screen, ScrollsOnlyTheWindowAndBlanksItsLastRowInTheBackgroundColour) {
  Screen screen;
  Paint(screen, '.');
  screen.SetWindow(11, 5, 20, 7);
  screen.SetBackground(kCyan);
  // The third line end falls on the window's last row and scrolls it: row one is lost and the
  // other two move up. The dots behind them are paint that moved along with its row.
  screen.Put("row one\r\nrow two\r\nrow three\r\n");
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 3);
  EXPECT_EQ(Span(screen, 5, 11, 20), "row two...");
  EXPECT_EQ(Span(screen, 6, 11, 20), "row three.");
  EXPECT_EQ(Span(screen, 7, 11, 20), std::string(10, ' '));
  // The new row takes the current attribute, cyan 3 behind the starting text colour 7.
  EXPECT_EQ(screen.At(11, 7).attr, 0x37);
  EXPECT_EQ(screen.At(20, 7).attr, 0x37);
  EXPECT_TRUE(OutsideHolds(screen, 11, 5, 20, 7, '.'));
}

TEST(Screen, WritingTheBottomRightCellOfTheWholeScreenScrollsIt) {
  Screen screen;
  screen.Put('x');
  screen.MoveCursor(80, 25);
  // The wrap after the last cell scrolls at once, so z ends up on row 24 and the x of row 1 is
  // gone.
  screen.Put('z');
  EXPECT_EQ(screen.At(80, 24).ch, 'z');
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 25);
}

TEST(Screen, OneRowWindowScrollsByBlankingItsRow) {
  Screen screen;
  screen.SetWindow(1, 10, 5, 10);
  // The fifth character wraps out of the only row, and the scroll blanks the text just written.
  screen.Put("abcde");
  EXPECT_EQ(Span(screen, 10, 1, 5), "     ");
  EXPECT_EQ(screen.CursorY(), 1);
}

TEST(Screen, SettingAWindowPutsTheCursorAtItsTopLeft) {
  Screen screen;
  screen.MoveCursor(30, 12);
  screen.SetWindow(21, 16, 60, 24);
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 1);
  screen.Put('w');
  EXPECT_EQ(screen.At(21, 16).ch, 'w');
}

TEST(Screen, IgnoresAWindowThatDoesNotFitTheScreen) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // Each case breaks one rule: left or top below 1, right past 80, bottom past 25, right before
  // left, bottom before top.
  const Case cases[] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
                        {1, 1, 80, 26}, {10, 5, 9, 8},  {10, 5, 20, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + "-" + std::to_string(c.x2) +
                 "," + std::to_string(c.y2));
    Screen screen;
    // An accepted window would move the cursor to 1,1. Starting from a window and cursor of its
    // own shows that a refused call leaves both alone.
    screen.SetWindow(5, 5, 30, 10);
    screen.MoveCursor(3, 4);
    screen.SetWindow(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(screen.WindowLeft(), 5);
    EXPECT_EQ(screen.WindowTop(), 5);
    EXPECT_EQ(screen.WindowRight(), 30);
    EXPECT_EQ(screen.WindowBottom(), 10);
    EXPECT_EQ(screen.CursorX(), 3);
    EXPECT_EQ(screen.CursorY(), 4);
  }
}

TEST(Screen, ClearFillsOnlyTheWindowWithBlanksInTheBackgroundColour) {
  Screen screen;
  Paint(screen, '.');
  screen.SetWindow(21, 16, 60, 24);
  screen.SetBackground(kMagenta);
  screen.SetTextColor(kWhite);
  // Moved off the corner so that the return to 1,1 is seen to be ClearWindow's work.
  screen.MoveCursor(7, 3);
  screen.ClearWindow();
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 1);
  for (int row = 16; row <= 24; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Span(screen, row, 21, 60), std::string(40, ' '));
    EXPECT_EQ(screen.At(21, row).attr, 0x5F);
    EXPECT_EQ(screen.At(60, row).attr, 0x5F);
  }
  EXPECT_TRUE(OutsideHolds(screen, 21, 16, 60, 24, '.'));
  // The column just left of the window keeps the attribute the screen started with.
  EXPECT_EQ(screen.At(20, 16).attr, 0x07);
}

TEST(Screen, ControlCodesMoveTheCursorInsteadOfShowing) {
  struct Case {
    const char* name;
    int x, y;  // window-relative start in a 10x3 window
    uint8_t code;
    int want_x, want_y;
  };
  // Line feed changes only the row and carriage return only the column. Backspace stops at column
  // 1 and does not go to the row above.
  const Case cases[] = {
      {"bell", 4, 2, 7, 4, 2},
      {"backspace", 4, 2, 8, 3, 2},
      {"backspace at the left edge", 1, 2, 8, 1, 2},
      {"line feed keeps the column", 4, 2, 10, 4, 3},
      {"carriage return", 4, 2, 13, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    Paint(screen, '.');
    screen.SetWindow(11, 5, 20, 7);
    screen.MoveCursor(c.x, c.y);
    screen.Put(c.code);
    EXPECT_EQ(screen.CursorX(), c.want_x);
    EXPECT_EQ(screen.CursorY(), c.want_y);
    // The empty rectangle exempts nothing, so a backspace that erased a cell would fail here.
    EXPECT_TRUE(OutsideHolds(screen, 1, 1, 0, 0, '.'));
  }
}

TEST(Screen, LineFeedOnTheLastRowScrollsTheWindow) {
  Screen screen;
  screen.SetWindow(11, 5, 20, 6);
  screen.Put("top\r\nbottom");
  // After bottom the cursor is at column 7 of the last row. The scroll moves the text up but keeps
  // the column.
  screen.Put(10);
  EXPECT_EQ(Span(screen, 5, 11, 20), "bottom    ");
  EXPECT_EQ(Span(screen, 6, 11, 20), std::string(10, ' '));
  EXPECT_EQ(screen.CursorX(), 7);
  EXPECT_EQ(screen.CursorY(), 2);
}

TEST(Screen, CountsBellsWithoutWriting) {
  Screen screen;
  screen.Put("\a\a");
  screen.Put(7);
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  // Two bells from the text and one from the single byte. Taking the count resets it, so the
  // second call gives 0.
  EXPECT_EQ(screen.TakeBells(), 3);
  EXPECT_EQ(screen.TakeBells(), 0);
}

TEST(Screen, EveryOtherByteIsShownAsACharacter) {
  Screen screen;
  // The length is given because the text begins with a zero byte, where a C string would end.
  const std::string bytes = std::string("\x00\x01\x09\x0B\x0C\x1B\x7F\x80\xFF", 9);
  screen.Put(bytes);
  EXPECT_EQ(screen.RowText(1).substr(0, bytes.size()), bytes);
  EXPECT_EQ(screen.CursorX(), static_cast<int>(bytes.size()) + 1);
}

TEST(Screen, GlyphWriteShowsControlCodesAsCharacters) {
  Screen screen;
  // Four columns make the fifth byte wrap, which shows that PutGlyph moves on as Put does.
  screen.SetWindow(1, 1, 4, 25);
  const std::string bytes = "\a\b\n\r\x1B";
  for (char c : bytes) screen.PutGlyph(static_cast<uint8_t>(c));
  EXPECT_EQ(screen.RowText(1).substr(0, 4), "\a\b\n\r");
  EXPECT_EQ(screen.At(1, 2).ch, 0x1B);
  EXPECT_EQ(screen.TakeBells(), 0);
  EXPECT_EQ(screen.CursorX(), 2);
  EXPECT_EQ(screen.CursorY(), 2);
}

TEST(Screen, WritesNumbersInPlainDecimal) {
  struct Case {
    long value;
    std::string text;
  };
  // LONG_MIN has no positive counterpart, so a conversion that just negates the value would
  // overflow on it. Its text is computed because the width of long differs between platforms.
  const Case cases[] = {{0, "0"},
                        {7, "7"},
                        {8210, "8210"},
                        {-1, "-1"},
                        {2147483647L, "2147483647"},
                        {-2147483648L, "-2147483648"},
                        {LONG_MIN, std::to_string(LONG_MIN)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Screen screen;
    // The brackets show that no padding is written on either side of the number.
    screen.Put('[');
    screen.PutNumber(c.value);
    screen.Put(']');
    EXPECT_EQ(screen.RowText(1).substr(0, c.text.size() + 2), "[" + c.text + "]");
  }
}

TEST(Screen, CursorPositionsAreRelativeToTheWindow) {
  Screen screen;
  Paint(screen, '.');
  screen.SetWindow(21, 16, 60, 24);
  screen.MoveCursor(3, 2);
  EXPECT_EQ(screen.CursorX(), 3);
  EXPECT_EQ(screen.CursorY(), 2);
  screen.Put('k');
  // Screen column 21 + 3 - 1 = 23, row 16 + 2 - 1 = 17.
  EXPECT_EQ(screen.At(23, 17).ch, 'k');
  // The window's right edge, but on row 8 of 9: on the last row the wrap after m would scroll it
  // away.
  screen.MoveCursor(40, 8);
  screen.Put('m');
  EXPECT_EQ(screen.At(60, 23).ch, 'm');
}

TEST(Screen, IgnoresACursorMoveOutsideTheWindow) {
  // The window has 40 columns and 9 rows, so 41 and 10 are the first values past its edges.
  const int moves[][2] = {{0, 1}, {1, 0}, {41, 1}, {1, 10}};
  for (const auto& move : moves) {
    SCOPED_TRACE(std::to_string(move[0]) + "," + std::to_string(move[1]));
    Screen screen;
    screen.SetWindow(21, 16, 60, 24);
    screen.MoveCursor(5, 6);
    screen.MoveCursor(move[0], move[1]);
    EXPECT_EQ(screen.CursorX(), 5);
    EXPECT_EQ(screen.CursorY(), 6);
  }
}

TEST(Screen, EveryVisibleChangeAdvancesTheGeneration) {
  struct Case {
    const char* name;
    void (*change)(Screen&);
  };
  const Case cases[] = {
      {"character", [](Screen& s) { s.Put('a'); }},
      {"backspace", [](Screen& s) { s.Put(8); }},
      {"line feed", [](Screen& s) { s.Put(10); }},
      {"carriage return", [](Screen& s) { s.Put(13); }},
      {"scroll",
       [](Screen& s) {
         s.MoveCursor(1, 25);
         s.Put(10);
       }},
      {"glyph", [](Screen& s) { s.PutGlyph(7); }},
      {"number", [](Screen& s) { s.PutNumber(5); }},
      {"clear", [](Screen& s) { s.ClearWindow(); }},
      {"window", [](Screen& s) { s.SetWindow(2, 2, 10, 10); }},
      {"cursor", [](Screen& s) { s.MoveCursor(4, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    // Away from the left edge, so that backspace and carriage return really move the cursor.
    screen.MoveCursor(3, 3);
    const uint64_t before = screen.Generation();
    c.change(screen);
    // Only growth counts; one call may advance the generation by more than one.
    EXPECT_GT(screen.Generation(), before);
  }
}

TEST(Screen, CellsOutsideTheScreenAreRefused) {
  Screen screen;
  // Columns count from 1, so 0 is refused just like 81.
  EXPECT_THROW(screen.At(0, 1), std::out_of_range);
  EXPECT_THROW(screen.At(81, 1), std::out_of_range);
  EXPECT_THROW(screen.At(1, 26), std::out_of_range);
}

}  // namespace
}  // namespace rx11
