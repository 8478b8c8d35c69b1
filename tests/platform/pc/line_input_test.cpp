/*
 * Feeds scripted keystrokes to a LineInput that echoes on a Screen, and checks both results of a
 * read: the string returned and the cells and cursor left behind. LineRig holds one screen,
 * keyboard and LineInput, so consecutive reads on the same rig share the cursor position and the
 * line kept for recall. Tables of cases build a new rig inside the loop so that no case sees the
 * previous one's line or screen.
 */
#include "platform/pc/line_input.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "support/fakes.h"

namespace rx11 {
namespace {

using testing::ScriptedKeyboard;

constexpr char kCtrlA = '\x01';
constexpr char kCtrlD = '\x04';
constexpr char kCtrlF = '\x06';
constexpr char kBackspace = '\x08';
constexpr char kTab = '\x09';
constexpr char kCtrlS = '\x13';
constexpr char kEsc = '\x1B';

struct LineRig {
  Screen screen;
  ScriptedKeyboard keyboard;
  LineInput input;

  // `keys` needs a '\r', since that is what finishes the line; codes behind it stay in the
  // keyboard.
  std::string Read(const std::string& keys) {
    keyboard.Type(keys);
    return input.Read(keyboard, screen, [] {});
  }
};

// Counts from screen column 1, so it suits only lines that were echoed from the left edge.
std::string Shown(const Screen& screen, int row, size_t length) {
  return screen.RowText(row).substr(0, length);
}

TEST(LineInput, EchoesTheLineAndEndsAtTheStartOfTheNextRow) {
  LineRig rig;
  rig.screen.MoveCursor(5, 3);
  EXPECT_EQ(rig.Read("Kick 1\r"), "Kick 1");
  // Column 5 is index 4 of the row text. The seventh character checks that nothing was written
  // behind the echo.
  EXPECT_EQ(rig.screen.RowText(3).substr(4, 7), "Kick 1 ");
  EXPECT_EQ(rig.screen.CursorX(), 1);
  EXPECT_EQ(rig.screen.CursorY(), 4);
  EXPECT_EQ(rig.keyboard.Pending(), 0u);
}

TEST(LineInput, LeavesTheKeysAfterEnterForTheNextRead) {
  LineRig rig;
  EXPECT_EQ(rig.Read("ab\rcd"), "ab");
  EXPECT_EQ(rig.keyboard.Pending(), 2u);
}

TEST(LineInput, EnterOnTheLastRowScrollsTheWindow) {
  LineRig rig;
  rig.screen.SetWindow(1, 20, 80, 21);
  // Window row 2 is screen row 21. Enter there scrolls the window, so the x moves up to screen row
  // 20 while the cursor stays on window row 2.
  rig.screen.MoveCursor(1, 2);
  EXPECT_EQ(rig.Read("x\r"), "x");
  EXPECT_EQ(Shown(rig.screen, 20, 1), "x");
  EXPECT_EQ(rig.screen.CursorY(), 2);
}

TEST(LineInput, EditsTheLine) {
  struct Case {
    const char* name;
    std::string keys;
    std::string line;
  };
  // The keys start from a std::string because adding a char to a literal would move a pointer
  // instead of appending. In the extended keys case each zero byte is dropped together with the
  // code behind it, so the 0D after a zero does not end the line.
  const Case cases[] = {
      {"backspace", std::string("abc") + kBackspace + "d\r", "abd"},
      {"ctrl-s", std::string("abc") + kCtrlS + kCtrlS + "d\r", "ad"},
      {"backspace on an empty line", std::string(1, kBackspace) + "a\r", "a"},
      {"esc", std::string("abc") + kEsc + "de\r", "de"},
      {"ctrl-a", std::string("abc") + kCtrlA + "de\r", "de"},
      {"esc on an empty line", std::string(1, kEsc) + "a\r", "a"},
      {"tab", std::string(1, kTab) + "5\r", "5"},
      {"other control codes",
       std::string("a\x02\x03\x05\x07\x0A\x0B\x0C\x0E\x10\x11\x12\x14\x17\x1A\x1C\x1F") + "b\r",
       "ab"},
      {"extended keys", std::string("a") + '\0' + 'H' + '\0' + 'K' + '\0' + '\x0D' + "b\r", "ab"},
      {"codes from 7F up", "\x7F\x80\xB0\xFF\r", "\x7F\x80\xB0\xFF"},
      {"blank", " 5 \r", " 5 "},
      {"empty line", "\r", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRig rig;
    EXPECT_EQ(rig.Read(c.keys), c.line);
    // Looks three cells past the line, so that characters erased from the string but left on the
    // screen fail the case.
    EXPECT_EQ(Shown(rig.screen, 1, c.line.size() + 3), c.line + "   ");
  }
}

TEST(LineInput, BackspaceAfterTheLineWrappedErasesTheLastColumnOfTheRowAbove) {
  struct Case {
    const char* name;
    int x1, x2;  // window columns, rows 1-25
  };
  const Case cases[] = {{"whole screen", 1, 80}, {"window", 21, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRig rig;
    rig.screen.SetWindow(c.x1, 1, c.x2, 25);
    const int width = c.x2 - c.x1 + 1;
    // One column before the right edge: a and b fill the row, c wraps. The backspaces remove c,
    // then b across the row boundary, and x takes the last column. In window 21-30 the width is
    // 10, typing starts at window column 9, and the result is read at index 28, screen columns 29
    // and 30.
    rig.screen.MoveCursor(width - 1, 1);
    EXPECT_EQ(rig.Read(std::string("abc") + kBackspace + kBackspace + "x\r"), "ax");
    EXPECT_EQ(rig.screen.RowText(1).substr(static_cast<size_t>(c.x2 - 2), 2), "ax");
    EXPECT_EQ(rig.screen.RowText(2).substr(static_cast<size_t>(c.x1 - 1), 2), "  ");
    EXPECT_EQ(rig.screen.CursorX(), 1);
    // The x in the last column already wraps the cursor to row 2, so Enter ends on row 3.
    EXPECT_EQ(rig.screen.CursorY(), 3);
  }
}

TEST(LineInput, EscAfterTheLineWrappedBlanksBothRows) {
  LineRig rig;
  // Row 1 takes abc in columns 78-80 and row 2 takes de, so Esc has to go back over the wrap.
  rig.screen.MoveCursor(78, 1);
  EXPECT_EQ(rig.Read(std::string("abcde") + kEsc + "z\r"), "z");
  EXPECT_EQ(rig.screen.RowText(1).substr(77, 3), "z  ");
  EXPECT_EQ(Shown(rig.screen, 2, 2), "  ");
}

TEST(LineInput, KeepsAtMost126Characters) {
  LineRig rig;
  const std::string typed(130, 'x');
  EXPECT_EQ(rig.Read(typed + "\r"), std::string(126, 'x'));
  EXPECT_EQ(rig.screen.RowText(1), std::string(80, 'x'));
  // 80 + 46 = 126: the four characters over the limit are not echoed either.
  EXPECT_EQ(rig.screen.RowText(2), std::string(46, 'x') + std::string(34, ' '));
  EXPECT_EQ(rig.screen.CursorY(), 3);
}

TEST(LineInput, BackspaceAtTheLimitMakesRoomAgain) {
  LineRig rig;
  // The 127th x is dropped, backspace goes from 126 to 125, y fills the line again and z is
  // dropped.
  EXPECT_EQ(rig.Read(std::string(127, 'x') + kBackspace + "yz\r"), std::string(125, 'x') + "y");
}

TEST(LineInput, RecallsFromThePreviousLine) {
  struct Case {
    const char* name;
    std::string keys;
    std::string line;
  };
  // Recall goes by position in the current line. With ab typed, Ctrl-D gives the third character
  // of 12345 and Ctrl-F everything from there. Backspace moves the position back by one, and Esc
  // returns it to the start.
  const Case cases[] = {
      {"ctrl-d once", std::string(1, kCtrlD) + "\r", "1"},
      {"ctrl-d twice", std::string(2, kCtrlD) + "\r", "12"},
      {"ctrl-f", std::string(1, kCtrlF) + "\r", "12345"},
      {"ctrl-d then ctrl-f", std::string(1, kCtrlD) + kCtrlF + "\r", "12345"},
      {"typed characters take the place of recalled ones", std::string("ab") + kCtrlD + "\r",
       "ab3"},
      {"ctrl-f after typing", std::string("ab") + kCtrlF + "\r", "ab345"},
      {"ctrl-d past the end", std::string(6, kCtrlD) + "\r", "12345"},
      {"ctrl-f past the end", std::string("abcdef") + kCtrlF + "\r", "abcdef"},
      {"after backspace", std::string("abc") + kBackspace + kCtrlF + "\r", "ab345"},
      {"after esc", std::string("abc") + kEsc + kCtrlF + "\r", "12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRig rig;
    rig.Read("12345\r");
    EXPECT_EQ(rig.Read(c.keys), c.line);
    EXPECT_EQ(Shown(rig.screen, 2, c.line.size() + 1), c.line + " ");
  }
}

TEST(LineInput, RecallWithNoPreviousLineGivesNothing) {
  LineRig rig;
  EXPECT_EQ(rig.Read(std::string(1, kCtrlF) + kCtrlD + "\r"), "");
}

TEST(LineInput, RecallsTheLineLastTyped) {
  LineRig rig;
  rig.Read("first line\r");
  rig.Read("2nd\r");
  // A recalled line, with whatever was added to it, becomes the next one to recall. An empty line
  // replaces it too, so the last Ctrl-F finds nothing.
  EXPECT_EQ(rig.Read(std::string(1, kCtrlF) + "\r"), "2nd");
  EXPECT_EQ(rig.Read(std::string(1, kCtrlF) + "!\r"), "2nd!");
  EXPECT_EQ(rig.Read("\r"), "");
  EXPECT_EQ(rig.Read(std::string(1, kCtrlF) + "\r"), "");
}

TEST(LineInput, RecallStopsAt126Characters) {
  LineRig rig;
  rig.Read(std::string(126, 'r') + "\r");
  // From position 2 there are 124 r's to recall, which fill the line to exactly 126; Ctrl-D and z
  // then add nothing.
  EXPECT_EQ(rig.Read(std::string("ab") + kCtrlF + kCtrlD + "z\r"), "ab" + std::string(124, 'r'));
}

}  // namespace
}  // namespace rx11
