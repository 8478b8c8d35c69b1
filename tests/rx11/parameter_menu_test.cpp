/*
 * Drives the parameter change menu with scripted keys and checks the messages it sends and the
 * screens it draws. On entry the menu sends a break message, so the expected output starts with
 * Break(channel), followed by one message for each completed item. Tests that let the menu return
 * end their keys with Q; the screen tests let the keys run out, and ScriptExhausted stops the menu
 * where it waits.
 */
#include "rx11/parameter_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "mpu_uart/mpu_uart.h"
#include "support/rig.h"
#include "support/screen_checks.h"

namespace rx11 {
namespace {

using testing::ExpectWhiteOnBlackScreen;
using testing::Hex;
using testing::kWhiteOnBlack;
using testing::Rig;
using testing::Row;
using testing::ScriptExhausted;

// The message expected on entry, with the channel counted from 0: Break(3) has 13 as its third
// byte. The cast is needed because the sum is an int and braces do not allow narrowing.
std::string Break(uint8_t channel) {
  return "F0 43 " + Hex({static_cast<uint8_t>(0x10 + channel)}) + " 03 7E 00 F7";
}

class ParameterMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { MpuReset(r.pc); }

  // Runs the menu on `keys` and stops it where it waits for the next key, with the screen as
  // the user sees it then.
  void RunUntilWaiting(const std::string& keys, uint8_t channel = 0) {
    r.keyboard.Type(keys);
    EXPECT_THROW(ParameterMenu(r.pc, channel), ScriptExhausted);
  }

  Rig r;
};

TEST(ParameterMenu, EachItemSendsOneParameterChange) {
  struct Case {
    uint8_t channel;
    std::string keys;  // the item's keys; Q then ends the menu
    std::string message;
  };
  // For the drum items the parameter is a base plus the drum's letter counted from A = 0. The
  // bases are 00 for channel, 10 for note, 20 for instrument level, 30 for accent level and 40 for
  // pan, so note P is 1F and pan H is 47. An instrument group gives 73h plus its number: group 2
  // is 75. Answers out of range are asked again, and at a number prompt Q is just another refused
  // answer. An accented 5 is 5 + 32 = 37, or 25h.
  const Case cases[] = {
      // Drum MIDI channel: sent one lower than entered.
      {0, "1C10\r", "F0 43 10 03 02 09 F7"},
      {0, "1c10\r", "F0 43 10 03 02 09 F7"},
      {0, "1A1\r", "F0 43 10 03 00 00 F7"},
      {0, "1p16\r", "F0 43 10 03 0F 0F F7"},
      {0, "1C17\r0\rQ\r10\r", "F0 43 10 03 02 09 F7"},
      {0, "1C$A\r", "F0 43 10 03 02 09 F7"},
      // Drum MIDI note.
      {0, "2P36\r", "F0 43 10 03 1F 24 F7"},
      {0, "2a99\r", "F0 43 10 03 10 63 F7"},
      {0, "2A35\r100\r36\r", "F0 43 10 03 10 24 F7"},
      // Drum instrument and accent levels.
      {0, "3D0\r", "F0 43 10 03 23 00 F7"},
      {0, "3d32\r31\r", "F0 43 10 03 23 1F F7"},
      {0, "4E31\r", "F0 43 10 03 34 1F F7"},
      {0, "4o32\r-1\r0\r", "F0 43 10 03 3E 00 F7"},
      // Drum pan.
      {0, "5A8\r", "F0 43 10 03 40 08 F7"},
      {0, "5P0\r16\r15\r", "F0 43 10 03 4F 0F F7"},
      {0, "5h1\r", "F0 43 10 03 47 01 F7"},
      // Total volume.
      {0, "663\r", "F0 43 10 03 73 3F F7"},
      {0, "664\r0\r", "F0 43 10 03 73 00 F7"},
      // Instrument change: the group's parameter, the variation index.
      {0, "728", "F0 43 10 03 75 07 F7"},
      {0, "711", "F0 43 10 03 74 00 F7"},
      {0, "792", "F0 43 10 03 7C 01 F7"},
      {0, "76032", "F0 43 10 03 79 01 F7"},  // HH OPEN has only variations 1 and 2
      // System exclusive available, at once.
      {0, "8", "F0 43 10 03 7D 00 F7"},
      // Metronome: the level, plus 32 when accented.
      {0, "9Y31\r", "F0 43 10 03 7F 3F F7"},
      {0, "9N31\r", "F0 43 10 03 7F 1F F7"},
      {0, "9y0\r", "F0 43 10 03 7F 20 F7"},
      {0, "9n0\r", "F0 43 10 03 7F 00 F7"},
      {0, "9x1Y32\r5\r", "F0 43 10 03 7F 25 F7"},
      // Another channel.
      {2, "1C10\r", "F0 43 12 03 02 09 F7"},
      {15, "2P36\r", "F0 43 1F 03 1F 24 F7"},
      {15, "9Y31\r", "F0 43 1F 03 7F 3F F7"},
      {9, "8", "F0 43 19 03 7D 00 F7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel + 1) + ": " + c.keys);
    Rig r;
    MpuReset(r.pc);
    // The added Q also proves that the item has returned to the menu: if a question were still
    // open, the keys would not end the run as expected.
    r.keyboard.Type(c.keys + "Q");
    ParameterMenu(r.pc, c.channel);
    EXPECT_EQ(Hex(r.instrument.sent), Break(c.channel) + " " + c.message);
    EXPECT_EQ(r.keyboard.Pending(), 0u);
  }
}

TEST(ParameterMenu, QAtAnyQuestionAbandonsTheItemAndSendsNothing) {
  // The Q added below ends the menu itself, so each entry holds just the keys that come before it.
  // Q leaves at the letter, group, variation and accent questions in either case.
  const std::string cases[] = {
      "",     // the menu itself
      "1Q",   // the drum
      "5q",   // the drum, lower case
      "7Q",   // the group
      "73q",  // the variation
      "9Q",   // the accent
      "9q",
      "0A!",  // keys outside 1-9 choose nothing
  };
  for (const std::string& keys : cases) {
    SCOPED_TRACE(keys);
    Rig r;
    MpuReset(r.pc);
    r.keyboard.Type(keys + "Q");
    ParameterMenu(r.pc, 3);
    EXPECT_EQ(Hex(r.instrument.sent), Break(3));
    EXPECT_EQ(r.keyboard.Pending(), 0u);
  }
}

TEST_F(ParameterMenuTest, AnAbandonedItemLeavesTheNextOneToWork) {
  // One string per visit to the menu. Both 8s must still send after items were dropped at their
  // first question and, with 72Q, at their second.
  r.keyboard.Type(
      "9Q"
      "1Q"
      "8"
      "72Q"
      "8"
      "Q");
  ParameterMenu(r.pc, 0);
  EXPECT_EQ(Hex(r.instrument.sent), Break(0) + " F0 43 10 03 7D 00 F7 F0 43 10 03 7D 00 F7");
}

TEST_F(ParameterMenuTest, SendsTheBreakOnceOnEntryBeforeDrawingTheMenu) {
  std::vector<std::string> title_at_send;
  // Called for each byte sent, so it records what the title row held while the break was going
  // out.
  r.instrument.on_send = [&](uint8_t) { title_at_send.push_back(r.screen.RowText(2)); };
  RunUntilWaiting("", 5);
  EXPECT_EQ(Hex(r.instrument.sent), Break(5));
  // Seven bytes, one break. This has to be an ASSERT, since back() on an empty vector is
  // undefined.
  ASSERT_EQ(title_at_send.size(), 7u);
  EXPECT_EQ(title_at_send.back(), Row(""));
  EXPECT_EQ(r.screen.RowText(2), Row("Parameter Change Selection Menu:"));
}

TEST_F(ParameterMenuTest, DrawsTheMenuWhiteOnBlackOverAnyEarlierPass) {
  // An item answered first leaves a drum window and a prompt the next pass must wipe.
  RunUntilWaiting("5A8\r");
  const Screen& s = r.screen;
  const std::string_view expected[] = {
      "",
      "Parameter Change Selection Menu:",
      "",
      "1. Drum MIDI Channel",
      "2. Drum MIDI Note",
      "3. Drum Instrument Level",
      "4. Drum Accent Level",
      "5. Drum PAN",
      "6. Total Volume",
      "7. Instrument Change",
      "8. Set System Exclusive Available",
      "9. Metronome",
      "",
      "Select 1-9, Q to Quit : ",
  };
  ExpectWhiteOnBlackScreen(s, expected);
  EXPECT_EQ(s.CursorX(), 25);
  EXPECT_EQ(s.CursorY(), 14);
}

TEST_F(ParameterMenuTest, ValuePromptsStandOnRowSixteenAboveTheDrumWindow) {
  struct Case {
    std::string keys;
    std::string prompt;
  };
  // The first four items take a drum letter before they ask for a value; total volume asks at
  // once. All five prompts share row 16.
  const Case cases[] = {
      {"1A", "Enter the MIDI Channel (1-16) : "},      {"2B", "Enter the MIDI Note (36-99) : "},
      {"3C", "Enter the Instrument Level (0-31) : "},  {"4D", "Enter the Accent Level (0-31) : "},
      {"6", "Enter the Total Volume Level (0-63) : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig rig;
    MpuReset(rig.pc);
    rig.keyboard.Type(c.keys);
    EXPECT_THROW(ParameterMenu(rig.pc, 0), ScriptExhausted);
    EXPECT_EQ(rig.screen.RowText(16), Row(c.prompt));
    // Columns count from 1, so the cursor waits one past the length of the prompt, trailing space
    // included.
    EXPECT_EQ(rig.screen.CursorX(), static_cast<int>(c.prompt.size()) + 1);
    EXPECT_EQ(rig.screen.CursorY(), 16);
    EXPECT_EQ(rig.screen.RowText(17), Row(""));
  }
}

TEST_F(ParameterMenuTest, PanShowsItsScaleOnRowSixteenAndAsksOnRowEighteen) {
  RunUntilWaiting("5a");
  const Screen& s = r.screen;
  // A setting v means R = v and L = 16 - v, so 8 is the centre. The scale takes row 16, where the
  // other items ask, and the question moves to row 18.
  EXPECT_EQ(s.RowText(16), Row("1 - L=15 R=01, 8 - L=08 R=08, 15 - L=01 R=15"));
  EXPECT_EQ(s.RowText(17), Row(""));
  EXPECT_EQ(s.RowText(18), Row("Enter the Pan Setting (1-15) : "));
  EXPECT_EQ(s.CursorX(), 32);
  EXPECT_EQ(s.CursorY(), 18);
  // The drum was typed as a small a and is echoed as a capital.
  EXPECT_EQ(s.RowText(25), Row("Select a Drum (A-P, Q to Quit) : A"));
  EXPECT_EQ(s.At(1, 16).attr, kWhiteOnBlack);
}

TEST_F(ParameterMenuTest, MetronomeEchoesEachAccentKeyInColumnFiftyOne) {
  RunUntilWaiting("9x");
  // The X is shown although it is no valid answer, and the empty row 18 shows that the level has
  // not been asked yet. The prompt is 50 characters long, so the echo lands in column 51.
  EXPECT_EQ(r.screen.RowText(16), Row("Will the Metronome be Accented (Y/N, Q to Quit) : X"));
  EXPECT_EQ(r.screen.RowText(18), Row(""));
}

TEST_F(ParameterMenuTest, MetronomeAsksTheLevelOnRowEighteenAfterTheAccent) {
  // Z and 7 are refused in turn. Each echo overwrites the one before, so only the accepted Y is
  // left in the row.
  RunUntilWaiting("9z7y");
  EXPECT_EQ(r.screen.RowText(16), Row("Will the Metronome be Accented (Y/N, Q to Quit) : Y"));
  EXPECT_EQ(r.screen.RowText(17), Row(""));
  EXPECT_EQ(r.screen.RowText(18), Row("Enter the Metronome Volume Level (0-31) : "));
  EXPECT_EQ(r.screen.CursorX(), 43);
  EXPECT_EQ(r.screen.CursorY(), 18);
}

}  // namespace
}  // namespace rx11
