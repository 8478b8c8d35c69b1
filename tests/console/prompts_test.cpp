/*
 * Checks the prompts of the text screen: reading one key as a choice, reading a number from a
 * line, and setting up the screen or a window. Keys are typed into a scripted keyboard beforehand,
 * and the outcome is read from the cells, colours and cursor of the Screen. When the script runs
 * out ScriptExhausted is thrown, which is how a test looks at a prompt that is still waiting.
 */
#include "console/prompts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_console.h"
#include "support/fakes.h"

namespace rx11 {
namespace {

using testing::ScriptedKeyboard;

struct ConsoleRig {
  Screen screen;
  ScriptedKeyboard keyboard;
  // Takes references to the two members above, which must therefore be declared first.
  TextConsole con{screen, keyboard};
};

TEST(ReadChoice, ReturnsTheFirstKeyInRangeOrQEchoedAtThePrompt) {
  struct Case {
    const char* name;
    char lo, hi;
    std::string keys;
    char result;
    size_t left;  // keys not taken
  };
  // After the refused prefix of an extended key its scan code is read as a key of its own, so H is
  // a valid choice between A and P. \xE9 is negative where char is signed, so a signed comparison
  // with 'A' would refuse it.
  const Case cases[] = {
      {"digit in range", '1', '9', "5x", '5', 1},
      {"q quits whatever the range", '1', '9', "q", 'Q', 0},
      {"Q quits", '0', '9', "Q", 'Q', 0},
      {"keys outside the range are refused", '1', '9', "0a!5", '5', 0},
      {"lower case is raised", 'A', 'P', "c", 'C', 0},
      {"lower case outside the range is refused", 'A', 'P', "zp", 'P', 0},
      {"the prefix of an extended key is refused, its scan code taken", 'A', 'P',
       std::string(1, '\0') + "H", 'H', 0},
      {"bounds are included", '0', '9', "09", '0', 1},
      {"codes compare unsigned", 'A', '\xFF', "\xE9", '\xE9', 0},
      {"only a-z are raised", '\x9A', '\x9A', "\x81q", 'Q', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRig rig;
    rig.con.Write("Select 1-9, Q to Quit : ");
    rig.keyboard.Type(c.keys);
    EXPECT_EQ(ReadChoice(rig.con, c.lo, c.hi), c.result);
    EXPECT_EQ(rig.keyboard.Pending(), c.left);
    EXPECT_EQ(rig.screen.At(25, 1).ch, static_cast<uint8_t>(c.result));
    // The prompt is 24 characters long, so the key stands in column 25 and the other 55 columns
    // must be blank.
    EXPECT_EQ(rig.screen.RowText(1).substr(25), std::string(55, ' '));
    EXPECT_EQ(rig.con.WhereX(), 25);
    EXPECT_EQ(rig.con.WhereY(), 1);
  }
}

TEST(ReadChoice, ShowsARefusedKeyUntilTheNextOneOverwritesIt) {
  ConsoleRig rig;
  rig.con.GotoXY(10, 4);
  rig.keyboard.Type("0");
  EXPECT_THROW(ReadChoice(rig.con, '1', '9'), testing::ScriptExhausted);
  EXPECT_EQ(rig.screen.At(10, 4).ch, '0');
  EXPECT_EQ(rig.con.WhereX(), 10);
}

TEST(ReadChoice, ControlKeysDoNotMoveThePrompt) {
  ConsoleRig rig;
  rig.con.GotoXY(10, 4);
  rig.keyboard.Type("\r\b\n\a3");
  EXPECT_EQ(ReadChoice(rig.con, '1', '9'), '3');
  EXPECT_EQ(rig.screen.At(10, 4).ch, '3');
  EXPECT_EQ(rig.screen.RowText(5), std::string(80, ' '));
  EXPECT_EQ(rig.con.WhereX(), 10);
  EXPECT_EQ(rig.con.WhereY(), 4);
}

TEST(ReadChoice, WorksRelativeToTheWindow) {
  ConsoleRig rig;
  rig.con.Window(21, 16, 60, 24);
  rig.con.GotoXY(5, 2);
  rig.keyboard.Type("xb");
  EXPECT_EQ(ReadChoice(rig.con, 'A', 'P'), 'B');
  // Window column 5 is screen column 21 + 5 - 1 = 25, and window row 2 is screen row 16 + 2 - 1 =
  // 17.
  EXPECT_EQ(rig.screen.At(25, 17).ch, 'B');
  EXPECT_EQ(rig.con.WhereX(), 5);
  EXPECT_EQ(rig.con.WhereY(), 2);
}

TEST(ReadNumber, AcceptsOnlyAValidNumberInRange) {
  struct Case {
    const char* name;
    std::string line;
    bool accepted;
    uint8_t value;
  };
  // 257 and 4294967297 would both become 1 if cut to a byte, so the range has to be checked before
  // the number is narrowed.
  const Case cases[] = {
      {"upper bound", "16", true, 16},
      {"lower bound", "1", true, 1},
      {"leading blank", " 5", true, 5},
      {"hexadecimal", "$10", true, 16},
      {"the command line's 0x is no number here", "0x10", false, 0},
      {"tab is ignored by line input", "\t5", true, 5},
      {"plus sign", "+7", true, 7},
      {"above the range", "17", false, 0},
      {"below the range", "0", false, 0},
      {"letter", "1a", false, 0},
      {"negative", "-1", false, 0},
      {"byte wrap", "257", false, 0},
      {"empty line", "", false, 0},
      {"trailing blank", "16 ", false, 0},
      {"above a 32-bit number", "4294967297", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRig rig;
    // The second line is a valid 9: a refused text leads on to it and empties the queue, while an
    // accepted one leaves its two keys pending.
    rig.keyboard.Type(c.line + "\r9\r");
    const uint8_t value = ReadNumber(rig.con, 1, 16);
    EXPECT_EQ(value, c.accepted ? c.value : 9);
    EXPECT_EQ(rig.keyboard.Pending(), c.accepted ? 2u : 0u);
  }
}

TEST(ReadNumber, BlanksTheFieldToTheEndOfTheRowBeforeEachTry) {
  ConsoleRig rig;
  rig.con.Write(std::string(80, '#'));
  rig.con.GotoXY(1, 2);
  rig.con.Write("Level (0-31) : ");
  // The label takes 15 columns, and these 65 fill the row to column 80.
  rig.con.Write(std::string(65, '#'));
  rig.con.GotoXY(16, 2);
  // 12345 is refused and is longer than the 7 that follows, so digits left standing would show.
  rig.keyboard.Type("12345\r7\r");
  EXPECT_EQ(ReadNumber(rig.con, 0, 31), 7);
  EXPECT_EQ(rig.screen.RowText(1), std::string(80, '#'));
  EXPECT_EQ(rig.screen.RowText(2), "Level (0-31) : 7" + std::string(64, ' '));
  EXPECT_EQ(rig.con.WhereX(), 1);
  EXPECT_EQ(rig.con.WhereY(), 3);
  EXPECT_EQ(rig.screen.RowText(3), std::string(80, ' '));
}

TEST(ReadNumber, ReturnsTheWholeByteRange) {
  ConsoleRig rig;
  rig.keyboard.Type("256\r$FF\r");
  EXPECT_EQ(ReadNumber(rig.con, 0, 255), 255);
}

TEST(ReadNumber, KeepsWaitingWithoutAValidNumber) {
  ConsoleRig rig;
  rig.keyboard.Type("x\r\r-3\r");
  EXPECT_THROW(ReadNumber(rig.con, 1, 16), testing::ScriptExhausted);
}

TEST(ResetScreen, GivesTheWholeScreenWhiteOnBlackWithTheCursorAtTheTopLeft) {
  ConsoleRig rig;
  rig.con.Window(21, 16, 60, 24);
  rig.con.TextBackground(3);
  rig.con.TextColor(5);
  rig.con.GotoXY(4, 4);
  ResetScreen(rig.con);
  EXPECT_EQ(rig.screen.WindowLeft(), 1);
  EXPECT_EQ(rig.screen.WindowTop(), 1);
  EXPECT_EQ(rig.screen.WindowRight(), 80);
  EXPECT_EQ(rig.screen.WindowBottom(), 25);
  EXPECT_EQ(rig.con.WhereX(), 1);
  EXPECT_EQ(rig.con.WhereY(), 1);
  // This cell lies outside the old window, so the write shows both that the window is the whole
  // screen and that the colours are reset: 0F is white on black.
  rig.con.GotoXY(80, 24);
  rig.con.Write('w');
  EXPECT_EQ(rig.screen.At(80, 24), (Cell{'w', 0x0F}));
}

TEST(ResetScreen, LeavesTheScreenContentsAlone) {
  ConsoleRig rig;
  rig.con.Window(21, 16, 60, 24);
  rig.con.TextBackground(3);
  rig.con.ClrScr();
  rig.con.Write("Bank list");
  ResetScreen(rig.con);
  // 37 is background 3 with text colour 7, as written before the reset.
  EXPECT_EQ(rig.screen.At(21, 16), (Cell{'B', 0x37}));
  EXPECT_EQ(rig.screen.At(60, 24), (Cell{' ', 0x37}));
}

TEST(OpenSelectionWindow, ClearsFullWidthRowsToTheBackgroundBeforeTurningTheTextBlack) {
  ConsoleRig rig;
  ResetScreen(rig.con);
  rig.con.Write("Menu");
  OpenSelectionWindow(rig.con, 16, 19, 5);
  EXPECT_EQ(rig.screen.WindowLeft(), 1);
  EXPECT_EQ(rig.screen.WindowTop(), 16);
  EXPECT_EQ(rig.screen.WindowRight(), 80);
  EXPECT_EQ(rig.screen.WindowBottom(), 19);
  EXPECT_EQ(rig.con.WhereX(), 1);
  EXPECT_EQ(rig.con.WhereY(), 1);
  EXPECT_EQ(rig.screen.At(1, 1), (Cell{'M', 0x0F}));
  EXPECT_EQ(rig.screen.At(1, 15).attr, 0x07);
  // 5F is white on background 5, so the rows were cleared while the text was still white; the A
  // written afterwards has 50, black on 5.
  EXPECT_EQ(rig.screen.At(1, 16), (Cell{' ', 0x5F}));
  EXPECT_EQ(rig.screen.At(80, 19), (Cell{' ', 0x5F}));
  EXPECT_EQ(rig.screen.At(1, 20).attr, 0x07);
  rig.con.Write('A');
  EXPECT_EQ(rig.screen.At(1, 16), (Cell{'A', 0x50}));
}

}  // namespace
}  // namespace rx11
