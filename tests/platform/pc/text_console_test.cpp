/*
 * Checks TextConsole, which joins a Screen and a Keyboard, and above all how a pending break ends
 * the program. The next key call or write shows ^C, moves to a new line, drops the waiting keys
 * and throws a ProgramExit with status 255. ExitStatusOf catches it so that a test can still
 * inspect the screen and keyboard. ScriptedKeyboard has its break set before the call under test,
 * while BreakingKeyboard raises one in the middle of it.
 */
#include "platform/pc/text_console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/program_exit.h"
#include "support/fakes.h"

namespace rx11 {
namespace {

using testing::ScriptedKeyboard;

// A keyboard on which Ctrl-C is pressed right behind the key at `break_behind` (0-based, in
// the order taken): the break is pending from the moment that key is taken.
class BreakingKeyboard final : public Keyboard {
 public:
  BreakingKeyboard(std::string keys, size_t break_behind)
      : codes_(keys.begin(), keys.end()), break_behind_(break_behind) {}

  bool KeyWaiting() override { return !codes_.empty(); }
  uint8_t NextKey() override {
    // Reading past the script throws, so a test with too few keys ends instead of waiting.
    if (codes_.empty()) throw testing::ScriptExhausted("no key left");
    const auto code = static_cast<uint8_t>(codes_.front());
    codes_.pop_front();
    // The count goes up after the comparison, so 0 means the first key. That key is still
    // returned; the caller learns of the break only from TakeBreak.
    if (taken_++ == break_behind_) break_ = true;
    return code;
  }
  // Clears the break as it reports it, so a press is seen once and a caller that ignores the
  // result loses it.
  bool TakeBreak() override {
    const bool pressed = break_;
    break_ = false;
    return pressed;
  }
  // Drops the codes only; a pending break and the count of keys taken stay.
  void Flush() override { codes_.clear(); }

  size_t Pending() const { return codes_.size(); }

 private:
  std::deque<char> codes_;
  size_t break_behind_;
  size_t taken_ = 0;
  bool break_ = false;
};

// Runs `action`, expects it to end the program as Ctrl-Break does, and returns the status.
int ExitStatusOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramExit& exit) {
    EXPECT_STREQ(exit.what(), "^C");
    return exit.status();
  }
  // The failure does not stop the test, and -1 makes the caller's comparison with 255 fail too.
  ADD_FAILURE() << "the program did not end";
  return -1;
}

TEST(TextConsoleBreak, EndsTheProgramAtTheNextKeyReadOrScreenWrite) {
  struct Case {
    const char* name;
    std::function<void(TextConsole&)> action;
  };
  const Case cases[] = {
      {"key read", [](TextConsole& con) { con.ReadKey(); }},
      {"key test", [](TextConsole& con) { con.KeyPressed(); }},
      {"line read", [](TextConsole& con) { con.ReadLine(25); }},
      {"character", [](TextConsole& con) { con.Write('x'); }},
      {"text", [](TextConsole& con) { con.Write("xyz"); }},
      {"number", [](TextConsole& con) { con.Write(42L); }},
      {"line end", [](TextConsole& con) { con.WriteLn(); }},
      {"text and line end", [](TextConsole& con) { con.WriteLn("xyz"); }},
      {"glyphs", [](TextConsole& con) { con.WriteGlyphs("xyz"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    ScriptedKeyboard keyboard;
    TextConsole con(screen, keyboard);
    con.GotoXY(5, 3);
    // Gives the reads a line they could return if they missed the break. All four codes must be
    // gone afterwards, even when the action was a write.
    keyboard.Type("abc\r");
    keyboard.Break();
    EXPECT_EQ(ExitStatusOf([&] { c.action(con); }), 255);
    // From column 5 the ^C stands at indexes 4 and 5, and nothing of the action's own text
    // appears.
    EXPECT_EQ(screen.RowText(3).substr(0, 8), "    ^C  ");
    EXPECT_EQ(screen.CursorX(), 1);
    EXPECT_EQ(screen.CursorY(), 4);
    EXPECT_EQ(keyboard.Pending(), 0u);
  }
}

TEST(TextConsoleBreak, PositioningAndColoursDoNotTakeTheBreak) {
  Screen screen;
  ScriptedKeyboard keyboard;
  TextConsole con(screen, keyboard);
  keyboard.Break();
  // These five calls run with the break pending and none takes it. The Write after them does, and
  // shows ^C where GotoXY left the cursor.
  con.Window(1, 1, 80, 25);
  con.TextColor(15);
  con.TextBackground(0);
  con.ClrScr();
  con.GotoXY(3, 3);
  EXPECT_EQ(screen.RowText(1).substr(0, 2), "  ");
  EXPECT_EQ(ExitStatusOf([&] { con.Write('x'); }), 255);
  EXPECT_EQ(screen.RowText(3).substr(2, 2), "^C");
}

TEST(TextConsoleBreak, PressedWhileAKeyIsReadTheKeyIsNotReturned) {
  Screen screen;
  // The break appears while a is being taken, so a check made only before the key read would miss
  // it and return the a.
  BreakingKeyboard keyboard("ab", 0);
  TextConsole con(screen, keyboard);
  EXPECT_EQ(ExitStatusOf([&] { con.ReadKey(); }), 255);
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "^C ");
  EXPECT_EQ(keyboard.Pending(), 0u);
}

TEST(TextConsoleBreak, PressedDuringALineTheLineEndsThereUnfinished) {
  struct Case {
    const char* name;
    std::string keys;
    size_t break_behind;
    std::string shown;
  };
  // `break_behind` 2 is the c of abcd: taken, but never echoed. For the extended key it is the
  // zero byte, so the read ends before H is used. Behind the backspace the c has not been erased
  // yet, hence abc^C.
  const Case cases[] = {
      {"before a character is echoed", "abcd\r", 2, "ab^C  "},
      {"behind Enter", "ab\rcd\r", 2, "ab^C  "},
      {"behind the prefix of an extended key", std::string("ab") + '\0' + "Hc\r", 2, "ab^C  "},
      {"behind a backspace", "abc\b\r", 3, "abc^C "},
      {"behind an ignored key", "ab\tc\r", 2, "ab^C  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    BreakingKeyboard keyboard(c.keys, c.break_behind);
    TextConsole con(screen, keyboard);
    EXPECT_EQ(ExitStatusOf([&] { con.ReadLine(255); }), 255);
    EXPECT_EQ(screen.RowText(1).substr(0, c.shown.size()), c.shown);
    // Row 2 in the Enter case as well: the break comes before Enter's own line end, so there is
    // one line end and not two.
    EXPECT_EQ(screen.CursorY(), 2);
    EXPECT_EQ(keyboard.Pending(), 0u);
  }
}

TEST(TextConsole, ReadsKeysWithoutEcho) {
  Screen screen;
  ScriptedKeyboard keyboard;
  TextConsole con(screen, keyboard);
  keyboard.Type("a");
  keyboard.Extended(scan::kUp);
  EXPECT_TRUE(con.KeyPressed());
  // An extended key is two codes, zero and a scan code, so three are waiting, and KeyPressed took
  // none of them.
  EXPECT_EQ(keyboard.Pending(), 3u);
  EXPECT_EQ(con.ReadKey(), 'a');
  EXPECT_EQ(con.ReadKey(), 0);
  EXPECT_EQ(con.ReadKey(), 'H');
  EXPECT_FALSE(con.KeyPressed());
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.CursorX(), 1);
}

TEST(TextConsole, LineReadKeepsTheFirstCharactersAndDiscardsTheRest) {
  Screen screen;
  ScriptedKeyboard keyboard;
  TextConsole con(screen, keyboard);
  keyboard.Type("Pattern for Saturday night!\rnext\r");
  // 27 characters are typed and echoed, 25 returned. The two left over are dropped, so the next
  // read starts at next.
  EXPECT_EQ(con.ReadLine(25), "Pattern for Saturday nigh");
  EXPECT_EQ(screen.RowText(1).substr(0, 28), "Pattern for Saturday night! ");
  EXPECT_EQ(con.ReadLine(25), "next");
}

TEST(TextConsole, EveryLineReadRecallsTheLineTypedLast) {
  Screen screen;
  ScriptedKeyboard keyboard;
  TextConsole con(screen, keyboard);
  keyboard.Type("Pattern for Saturday night!\r");
  con.ReadLine(25);
  keyboard.Type("\x06\r");
  // The limit cuts only the returned text: recall brings back all 27 characters. In the same way
  // 12 read with limit 1 returns 1, yet is recalled as 12.
  EXPECT_EQ(con.ReadLine(255), "Pattern for Saturday night!");
  keyboard.Type("12\r\x06\r");
  EXPECT_EQ(con.ReadLine(1), "1");
  EXPECT_EQ(con.ReadLine(255), "12");
}

TEST(TextConsole, WritesTextNumbersAndLineEnds) {
  Screen screen;
  ScriptedKeyboard keyboard;
  TextConsole con(screen, keyboard);
  con.Write("Bank ");
  // A plain int must come out as the digit 9, not as the character with code 9.
  con.Write(9);
  con.Write(':');
  con.WriteLn();
  con.WriteLn("Level");
  con.Write(-12L);
  EXPECT_EQ(screen.RowText(1).substr(0, 8), "Bank 9: ");
  EXPECT_EQ(screen.RowText(2).substr(0, 6), "Level ");
  EXPECT_EQ(screen.RowText(3).substr(0, 4), "-12 ");
  EXPECT_EQ(con.WhereX(), 4);
  EXPECT_EQ(con.WhereY(), 3);
}

TEST(TextConsole, GlyphWriteNeverActsOnControlCodes) {
  Screen screen;
  ScriptedKeyboard keyboard;
  TextConsole con(screen, keyboard);
  con.Write("ab");
  con.WriteGlyphs("\a\b\r\n");
  EXPECT_EQ(screen.RowText(1).substr(0, 6), "ab\a\b\r\n");
  EXPECT_EQ(screen.TakeBells(), 0);
  // Written as text, the same codes act: one bell, two steps back, a return to column 1, and X
  // replaces the a. The glyphs already shown stay.
  con.Write("\a\b\b\rX");
  EXPECT_EQ(screen.RowText(1).substr(0, 6), "Xb\a\b\r\n");
  EXPECT_EQ(screen.TakeBells(), 1);
}

TEST(TextConsole, WindowColoursAndCursorReachTheScreen) {
  Screen screen;
  ScriptedKeyboard keyboard;
  TextConsole con(screen, keyboard);
  con.Window(21, 16, 60, 24);
  con.TextBackground(3);
  con.TextColor(0);
  con.ClrScr();
  con.GotoXY(2, 3);
  con.Write('z');
  // Window position 2,3 is screen column 22, row 18; black 0 on cyan 3 is 0x30.
  EXPECT_EQ(screen.At(22, 18), (Cell{'z', 0x30}));
  EXPECT_EQ(screen.At(60, 24), (Cell{' ', 0x30}));
  EXPECT_EQ(screen.At(20, 16), (Cell{' ', 0x07}));
  EXPECT_EQ(con.WhereX(), 3);
  EXPECT_EQ(con.WhereY(), 3);
}

}  // namespace
}  // namespace rx11
