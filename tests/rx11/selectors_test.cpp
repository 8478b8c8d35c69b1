/*
 * Runs the two key-driven selectors, SelectDrum and SelectInstrument, against a fake keyboard and
 * screen, and checks their answers, the quit flag and the windows they draw. Keys are typed before
 * the call, since the selector reads them while it runs; a key still pending afterwards shows
 * where it stopped reading. The Expect helpers hold the screen rules the tests share.
 * InstrumentRun types the keys and makes the call in its constructor, so its tests only look at
 * the result.
 */
#include "rx11/selectors.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/rig.h"
#include "support/screen_checks.h"

namespace rx11 {
namespace {

using testing::kWhiteOnBlack;
using testing::Rig;
using testing::Row;

constexpr uint8_t kBlack = 0;
constexpr uint8_t kCyan = 3;
constexpr uint8_t kMagenta = 5;
constexpr uint8_t kUntouched = 0x07;  // the attribute of a screen nobody has written on

// Screen rows first..last in a window of `background` over all 80 columns, every character
// on them in `text`. Blanks show no text colour: a window is cleared before its text colour
// is set.
void ExpectWindowColours(const Screen& screen, int first, int last, uint8_t background,
                         uint8_t text) {
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      const Cell& cell = screen.At(column, row);
      // The high half of an attribute is the background and the low half the text, so black on
      // cyan is 0x30: 0x30 >> 4 is 3 and 0x30 & 0x0F is 0. A failing ASSERT leaves only this
      // helper; the calling test goes on.
      ASSERT_EQ(cell.attr >> 4, background);
      if (cell.ch != ' ') {
        ASSERT_EQ(cell.attr & 0x0F, text);
      }
    }
  }
}

// Screen rows first..last left as they were.
void ExpectRowsUntouched(const Screen& screen, int first, int last) {
  for (int row = first; row <= last; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(screen.RowText(row), Row(""));
    // A cleared window also reads as blank text, so the attribute is what tells rows never written
    // from rows blanked.
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(screen.At(column, row).attr, kUntouched);
  }
}

// The screen state ResetScreen leaves, with the cursor where the selector put it.
void ExpectResetScreen(const Screen& screen, int x, int y) {
  EXPECT_EQ(screen.WindowLeft(), 1);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowRight(), 80);
  EXPECT_EQ(screen.WindowBottom(), 25);
  EXPECT_EQ(screen.Attribute(), kWhiteOnBlack);
  EXPECT_EQ(screen.CursorX(), x);
  EXPECT_EQ(screen.CursorY(), y);
}

TEST(SelectDrum, ReturnsTheIndexOfTheLetterInEitherCase) {
  struct Case {
    std::string keys;
    uint8_t index;
  };
  // The index is the distance from A, whatever the case: P is 80 - 65 = 15.
  const Case cases[] = {{"A", 0}, {"a", 0}, {"C", 2}, {"h", 7}, {"I", 8}, {"p", 15}, {"P", 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig r;
    r.keyboard.Type(c.keys);
    bool quit = false;
    EXPECT_EQ(SelectDrum(r.pc, quit), c.index);
    EXPECT_FALSE(quit);
    EXPECT_EQ(r.keyboard.Pending(), 0u);
  }
}

TEST(SelectDrum, IgnoresKeysOutsideTheLettersAndShowsTheLastKeyTyped) {
  Rig r;
  // In ASCII @ comes just before A, so a lower bound off by one would let it in, and @ less A is
  // -1, or 255 as a uint8_t.
  r.keyboard.Type("1Z@[R");        // R: the first letter after P that is not Q
  r.keyboard.Extended(scan::kF1);  // 0 then ';', both refused
  r.keyboard.Type("d");
  bool quit = false;
  EXPECT_EQ(SelectDrum(r.pc, quit), 3);
  EXPECT_FALSE(quit);
  EXPECT_EQ(r.screen.RowText(25), Row("Select a Drum (A-P, Q to Quit) : D"));
}

TEST(SelectDrum, ShowsTheGridBlackOnCyanOnRowsTwentyToTwentyFive) {
  Rig r;
  r.keyboard.Type("B");
  bool quit = false;
  SelectDrum(r.pc, quit);
  const Screen& s = r.screen;
  EXPECT_EQ(s.RowText(20),
            Row("A - SD1            E - HH OPEN        I - SD2            M - HH CLOSED"));
  EXPECT_EQ(s.RowText(21),
            Row("B - TOM1           F - RIDE           J - TOM3           N - CRASH"));
  EXPECT_EQ(s.RowText(22),
            Row("C - TOM2           G - COWBELL        K - TOM4           O - RIMSHOT"));
  EXPECT_EQ(s.RowText(23),
            Row("D - BD1            H - SHAKER         L - BD2            P - CLAPS"));
  EXPECT_EQ(s.RowText(24), Row(""));
  EXPECT_EQ(s.RowText(25), Row("Select a Drum (A-P, Q to Quit) : B"));
  // Row 24 has no text but belongs to the window, so it must be cyan as well, while row 19 above
  // must not.
  ExpectWindowColours(s, 20, 25, kCyan, kBlack);
  ExpectRowsUntouched(s, 1, 19);
  ExpectResetScreen(s, 1, 16);
}

TEST(SelectDrum, QSetsQuitAndStillResetsTheScreenWithTheCursorOnRowSixteen) {
  for (const char* key : {"Q", "q"}) {
    SCOPED_TRACE(key);
    Rig r;
    r.keyboard.Type(key);
    bool quit = false;
    const uint8_t index = SelectDrum(r.pc, quit);
    EXPECT_TRUE(quit);
    // After a quit only the range of the index is fixed, not its value, so a caller has to look at
    // quit first.
    EXPECT_LT(index, 16);
    EXPECT_EQ(r.screen.RowText(25), Row("Select a Drum (A-P, Q to Quit) : Q"));
    ExpectResetScreen(r.screen, 1, 16);
  }
}

TEST(SelectDrum, LeavesAQuitAlreadySet) {
  Rig r;
  r.keyboard.Type("A");
  // The selector raises quit but does not clear it, so a caller must set it to false beforehand to
  // tell this choice from an earlier one.
  bool quit = true;
  SelectDrum(r.pc, quit);
  EXPECT_TRUE(quit);
}

// SelectInstrument run on `keys` typed ahead, its parameter and value starting as given.
struct InstrumentRun {
  explicit InstrumentRun(const std::string& keys, uint8_t param_before = 0,
                         uint8_t value_before = 0)
      : param(param_before), value(value_before) {
    // The members are initialised before this body runs, so quit, param and value already hold
    // their starting values when the selector gets them.
    r.keyboard.Type(keys);
    SelectInstrument(r.pc, quit, param, value);
  }

  Rig r;
  bool quit = false;
  uint8_t param;
  uint8_t value;
};

TEST(SelectInstrument, GivesTheGroupsParameterAndTheVariationIndex) {
  struct Case {
    std::string keys;
    uint8_t param;
    uint8_t value;
  };
  // The parameter is 0x74 plus the group less one, and the value is the variation less one: 53
  // gives 0x74 + 4 = 0x78 and 3 - 1 = 2.
  const Case cases[] = {
      {"11", 0x74, 0x00}, {"28", 0x75, 0x07}, {"33", 0x76, 0x02},
      {"41", 0x77, 0x00}, {"53", 0x78, 0x02}, {"62", 0x79, 0x01},
      {"71", 0x7A, 0x00}, {"82", 0x7B, 0x01}, {"92", 0x7C, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    InstrumentRun run(c.keys);
    EXPECT_FALSE(run.quit);
    EXPECT_EQ(run.param, c.param);
    EXPECT_EQ(run.value, c.value);
    EXPECT_EQ(run.r.keyboard.Pending(), 0u);
  }
}

TEST(SelectInstrument, AcceptsOnlyTheNineGroupsOrQ) {
  // The characters / and : are the ASCII neighbours of 0 and 9, and 0 itself lies just under the
  // first group, so both edges of the range are tried.
  InstrumentRun run("0:A/52");  // group 5 after four refused keys, its variation 2
  EXPECT_FALSE(run.quit);
  EXPECT_EQ(run.param, 0x78);
  EXPECT_EQ(run.value, 1);
  EXPECT_EQ(run.r.keyboard.Pending(), 0u);
}

TEST(SelectInstrument, AcceptsOnlyTheGroupsVariationsOrQ) {
  struct Case {
    std::string keys;  // group, refused keys, the accepted variation
    uint8_t value;
  };
  // The upper limit follows the group: 3 is refused after 6, which has two variations, but
  // accepted after 1, which has eight. In 6038A2 the keys 0, 3, 8 and A are passed over, and 2
  // gives 2 - 1 = 1.
  const Case cases[] = {
      {"6038A2", 1}, {"609Y1", 0}, {"34093", 2}, {"1093", 2}, {"2908", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    InstrumentRun run(c.keys);
    EXPECT_FALSE(run.quit);
    EXPECT_EQ(run.value, c.value);
    EXPECT_EQ(run.r.keyboard.Pending(), 0u);
  }
}

TEST(SelectInstrument, ShowsTheGroupsInCyanAndTheVariationsInMagentaAbove) {
  InstrumentRun run("28");
  const Screen& s = run.r.screen;
  EXPECT_EQ(s.RowText(16),
            Row("1 - HEAVY          3 - LIGHT          5 - HI TUNE 2      7 - HI TUNE 4"));
  EXPECT_EQ(s.RowText(17),
            Row("2 - MEDIUM         4 - HI TUNE 1      6 - HI TUNE 3      8 - HI TUNE 5"));
  EXPECT_EQ(s.RowText(18), Row(""));
  EXPECT_EQ(s.RowText(19), Row("Select a Drum (1-8, Q to Quit) : 8"));
  EXPECT_EQ(s.RowText(20), Row(""));
  EXPECT_EQ(s.RowText(21), Row("1 - SD1               4 - BD2               7 - COWBELL"));
  EXPECT_EQ(s.RowText(22), Row("2 - SD2               5 - HH CLOSED         8 - RIMSHOT"));
  EXPECT_EQ(s.RowText(23), Row("3 - BD1               6 - HH OPEN           9 - CLAPS"));
  EXPECT_EQ(s.RowText(24), Row(""));
  EXPECT_EQ(s.RowText(25), Row("Select a Drum (1-9, Q to Quit) : 2"));
  ExpectRowsUntouched(s, 1, 15);
  ExpectWindowColours(s, 16, 19, kMagenta, kBlack);
  // Row 20 lies between the two windows and belongs to neither, so it must keep its old attribute
  // and not just read as blank.
  ExpectRowsUntouched(s, 20, 20);
  ExpectWindowColours(s, 21, 25, kCyan, kBlack);
  ExpectResetScreen(s, 1, 1);
}

TEST(SelectInstrument, ListsEachGroupsVariationsAndPromptsWithTheirNumber) {
  struct Case {
    char group;
    std::string first_line;
    std::string second_line;  // empty for a group of one line
    std::string prompt;
  };
  const std::string sd_first =
      "1 - HEAVY          3 - LIGHT          5 - HI TUNE 2      7 - HI TUNE 4";
  const std::string sd_second =
      "2 - MEDIUM         4 - HI TUNE 1      6 - HI TUNE 3      8 - HI TUNE 5";
  const std::string bd = "1 - MEDIUM 1          2 - MEDIUM 2         3 - HEAVY";
  const Case cases[] = {
      {'1', sd_first, sd_second, "Select a Drum (1-8, Q to Quit) : "},
      {'2', sd_first, sd_second, "Select a Drum (1-8, Q to Quit) : "},
      {'3', bd, "", "Select a Drum (1-3, Q to Quit) : "},
      {'4', bd, "", "Select a Drum (1-3, Q to Quit) : "},
      {'5', "1 - CLOSED 1          2 - CLOSED 2         3 - PEDAL", "",
       "Select a Drum (1-3, Q to Quit) : "},
      {'6', "1 - HH OPEN 1         2 - HH OPEN 2", "", "Select a Drum (1-2, Q to Quit) : "},
      {'7', "1 - COWBELL 1         2 - COWBELL 2", "", "Select a Drum (1-2, Q to Quit) : "},
      {'8', "1 - RIMSHOT 1         2 - RIMSHOT 2", "", "Select a Drum (1-2, Q to Quit) : "},
      {'9', "1 - CLAPS 1           2 - CLAPS 2", "", "Select a Drum (1-2, Q to Quit) : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.group));
    // Variation 1 exists in each group, so it completes the run for all nine.
    InstrumentRun run(std::string(1, c.group) + "1");
    EXPECT_EQ(run.r.screen.RowText(16), Row(c.first_line));
    EXPECT_EQ(run.r.screen.RowText(17), Row(c.second_line));
    EXPECT_EQ(run.r.screen.RowText(18), Row(""));
    EXPECT_EQ(run.r.screen.RowText(19), Row(c.prompt + "1"));
  }
}

TEST(SelectInstrument, QAtTheGroupClearsTheVariationWindowAndAsksNothingMore) {
  // No choice gives 0x11 as a parameter or 0x22 as a value, so an unwanted write would show. The 1
  // stays in the queue because a quit at the group asks for no variation.
  InstrumentRun run("q1", 0x11, 0x22);
  EXPECT_TRUE(run.quit);
  EXPECT_EQ(run.r.keyboard.Pending(), 1u);
  EXPECT_EQ(run.param, 0x11);
  EXPECT_EQ(run.value, 0x22);
  for (int row = 16; row <= 19; ++row) EXPECT_EQ(run.r.screen.RowText(row), Row(""));
  ExpectWindowColours(run.r.screen, 16, 19, kMagenta, kBlack);
  EXPECT_EQ(run.r.screen.RowText(25), Row("Select a Drum (1-9, Q to Quit) : Q"));
  ExpectResetScreen(run.r.screen, 1, 1);
}

TEST(SelectInstrument, QAtTheVariationSetsQuit) {
  InstrumentRun run("4Q", 0x11, 0x22);
  EXPECT_TRUE(run.quit);
  // Group 4 was accepted and stands for 0x77, yet param keeps 0x11: nothing may be written until
  // the variation is chosen too.
  EXPECT_EQ(run.param, 0x11);
  EXPECT_EQ(run.value, 0x22);
  EXPECT_EQ(run.r.screen.RowText(19), Row("Select a Drum (1-3, Q to Quit) : Q"));
  ExpectResetScreen(run.r.screen, 1, 1);
}

}  // namespace
}  // namespace rx11
