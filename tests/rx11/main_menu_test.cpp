/*
 * Drives the main menu with scripted keys and checks the bytes sent, the screen and the channel it
 * leaves behind. A Rig supplies the keyboard, screen and instrument, and MpuReset runs before the
 * menu. Keys ending in Q let MainMenu return; without it the script runs out and ScriptExhausted
 * stops the menu at its next question, with the screen still there to inspect. NoticeLine, which
 * builds the text of row 3, is tested directly.
 */
#include "rx11/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "mpu_uart/mpu_uart.h"
#include "support/rig.h"
#include "support/screen_checks.h"

namespace rx11 {
namespace {

using testing::ExpectWhiteOnBlackScreen;
using testing::Hex;
using testing::Rig;
using testing::Row;
using testing::ScriptExhausted;

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { MpuReset(r.pc); }

  // Runs the menu on `keys`; they must end it.
  void Run(const std::string& keys) {
    r.keyboard.Type(keys);
    MainMenu(r.pc, channel);
    // A menu that ended too early would leave keys unread.
    EXPECT_EQ(r.keyboard.Pending(), 0u);
  }

  // Runs the menu on `keys` and stops it where it waits for the next key, with the screen as
  // the user sees it then.
  void RunUntilWaiting(const std::string& keys) {
    r.keyboard.Type(keys);
    EXPECT_THROW(MainMenu(r.pc, channel), ScriptExhausted);
  }

  Rig r;
  // Counts from 0, while the screen and the typed answers count from 1. MainMenu takes it by
  // reference and stores a changed channel here.
  uint8_t channel = 0;
};

TEST(MainMenu, EachItemSendsItsMessageOnceOnTheChannel) {
  struct Case {
    uint8_t channel;
    std::string keys;
    std::string sent;
  };
  // Channel answers are stored one lower and added to 10h: 5 gives 14 and 16 gives 1F. A leading
  // space is accepted, and a leading $ makes the answer hexadecimal, so $10 is channel 16. The /
  // and : typed at the song question are the characters just before 0 and just after 9. In 3QQ the
  // first Q leaves only the question and the second ends the menu.
  const Case cases[] = {
      {0, "37Q", "F3 07"},
      {0, "30Q", "F3 00"},
      {15, "39Q", "F3 09"},
      {0, "3A/:7Q", "F3 07"},  // keys outside 0-9 are refused
      {0, "3QQ", ""},
      {0, "3qQ", ""},
      {0, "4Q", "F8"},
      {0, "444Q", "F8 F8 F8"},
      {0, "5Q", "FA"},
      {0, "6Q", "FB"},
      {0, "7Q", "FC"},
      {0, "8Q", "F0 43 10 03 7E 00 F7"},
      {15, "8Q", "F0 43 1F 03 7E 00 F7"},
      {0, "9 5\r8Q", "F0 43 14 03 7E 00 F7"},
      {15, "916\r8Q", "F0 43 1F 03 7E 00 F7"},
      {4, "9$10\r8Q", "F0 43 1F 03 7E 00 F7"},
      {0, "Q", ""},
      {0, "q", ""},
      {0, "0AQ", ""},  // keys outside 1-9 do nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel + 1) + ": " + c.keys);
    // A new rig for each case, so that bytes sent by earlier cases do not mix in.
    Rig rig;
    MpuReset(rig.pc);
    rig.keyboard.Type(c.keys);
    uint8_t ch = c.channel;
    MainMenu(rig.pc, ch);
    EXPECT_EQ(Hex(rig.instrument.sent), c.sent);
    EXPECT_EQ(rig.keyboard.Pending(), 0u);
  }
}

TEST_F(MainMenuTest, DrawsTheMenuWhiteOnBlackWithTheNoticeLine) {
  channel = 4;
  RunUntilWaiting("");
  const Screen& s = r.screen;
  // The first entry is row 1, so the title stands on row 2 and the prompt on row 14. The prompt is
  // 24 characters long, which puts the cursor in column 25.
  const std::string_view expected[] = {
      "",
      "RX11 Main Menu:",
      "MIDI: scripted   System exclusive channel: 5",
      "1. System Exclusive Data Transfer Menu",
      "2. Parameter Change Menu",
      "3. Select Song Number",
      "4. Send Timing Clock",
      "5. Send Start Message",
      "6. Send Continue Message",
      "7. Send Stop Message",
      "8. Send System Exclusive Break Message",
      "9. Change System Exclusive MIDI Channel",
      "",
      "Select 1-9, Q to Quit : ",
  };
  ExpectWhiteOnBlackScreen(s, expected);
  EXPECT_EQ(s.CursorX(), 25);
  EXPECT_EQ(s.CursorY(), 14);
}

TEST_F(MainMenuTest, ALongDeviceNameKeepsTheItemsInPlace) {
  // At 134 characters the name is longer than a row; if it wrapped, the items would move down.
  r.pc.midi_device = "/dev/" + std::string(120, 'x') + "/midiC1D0";
  channel = 15;
  RunUntilWaiting("");
  const std::string notice = r.screen.RowText(3);
  EXPECT_EQ(notice.substr(0, 6), "MIDI: ");
  EXPECT_NE(notice.find("midiC1D0   System exclusive channel: 16"), std::string::npos);
  EXPECT_EQ(r.screen.RowText(4), Row("1. System Exclusive Data Transfer Menu"));
  EXPECT_EQ(r.screen.RowText(14), Row("Select 1-9, Q to Quit : "));
}

TEST_F(MainMenuTest, SongSelectAsksOnRowEighteen) {
  RunUntilWaiting("3");
  EXPECT_EQ(r.screen.RowText(18), Row("Select Song # 0-9, Q to Quit : "));
  EXPECT_EQ(r.screen.CursorX(), 32);
  EXPECT_EQ(r.screen.CursorY(), 18);
}

TEST_F(MainMenuTest, ChannelChangeShowsTheCurrentChannelAndAsksForTheNewOne) {
  channel = 15;
  RunUntilWaiting("9");
  EXPECT_EQ(r.screen.RowText(18), Row("The Current System Exclusive MIDI Channel is 16."));
  EXPECT_EQ(r.screen.RowText(19), Row(""));
  EXPECT_EQ(r.screen.RowText(20), Row("Enter the new System Exclusive MIDI Channel (1-16) : "));
  EXPECT_EQ(r.screen.CursorX(), 54);
  EXPECT_EQ(r.screen.CursorY(), 20);
}

TEST_F(MainMenuTest, ChannelChangeRefusesAnswersOutsideOneToSixteen) {
  channel = 7;
  // After the 9, the answers 17, 0, -1, x and an empty line are each refused and the question
  // stays open. Then 1 is taken, stored as 0, and Q ends the menu.
  Run("917\r0\r-1\rx\r\r1\rQ");
  EXPECT_EQ(channel, 0);
  EXPECT_TRUE(r.instrument.sent.empty());
}

TEST_F(MainMenuTest, TheNewChannelIsShownAndUsedAfterwards) {
  RunUntilWaiting("912\r8");
  EXPECT_EQ(channel, 11);
  EXPECT_EQ(Hex(r.instrument.sent), "F0 43 1B 03 7E 00 F7");
  EXPECT_EQ(r.screen.RowText(3), Row("MIDI: scripted   System exclusive channel: 12"));
}

TEST_F(MainMenuTest, ParameterMenuRunsOnTheChannelAndTheMenuRedrawsAfterIt) {
  channel = 2;
  // 3 and 7 pick the song, 2 opens the parameter menu, 8 is answered there, and Q leaves only that
  // menu. The main menu then draws itself again and waits.
  RunUntilWaiting(
      "37"
      "2"
      "8"
      "Q");
  // Song select, then the parameter menu's break and its item 8, all on channel 3.
  EXPECT_EQ(Hex(r.instrument.sent), "F3 07 F0 43 12 03 7E 00 F7 F0 43 12 03 7D 00 F7");
  EXPECT_EQ(r.screen.RowText(2), Row("RX11 Main Menu:"));
  EXPECT_EQ(r.screen.RowText(18), Row(""));
}

TEST(NoticeLine, NamesTheConnectionAndTheChannelWithinTheRow) {
  struct Case {
    std::string device;
    uint8_t channel;
    std::string line;
  };
  const std::string long_name = "/dev/" + std::string(100, 'a') + "/midiC1D0";
  // The channel of the simulated instrument and the one in use are shown separately, so 16 and 5
  // can stand in one line. Control characters become question marks. The literals are split before
  // "ber" because b and e are hex digits and would extend the escape. The long name keeps its last
  // 39 characters: 6 + 3 + 39 + 31 = 79.
  const Case cases[] = {
      {"sim", 0, "MIDI: built-in simulated RX11 (no device)   System exclusive channel: 1"},
      {"sim:16", 4, "MIDI: built-in simulated RX11 on channel 16   System exclusive channel: 5"},
      {"/dev/snd/midiC1D0", 4, "MIDI: /dev/snd/midiC1D0   System exclusive channel: 5"},
      {"alsa:USB\tMIDI\x1b", 15, "MIDI: alsa:USB?MIDI?   System exclusive channel: 16"},
      // UTF-8 in, code page 437 on the screen: \u00DC is 9A, \u00E9 is 82, a euro sign has none.
      {"jack:\xC3\x9C"
       "ber \xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
       0,
       "MIDI: jack:\x9A"
       "ber \x82t\x82 ?   System exclusive channel: 1"},
      {long_name, 15,
       "MIDI: ..." + long_name.substr(long_name.size() - 39) + "   System exclusive channel: 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const std::string line = NoticeLine(c.device, c.channel);
    EXPECT_EQ(line, c.line);
    // One column below the full 80 keeps the notice on its own row.
    EXPECT_LT(line.size(), 80u);
  }
}

}  // namespace
}  // namespace rx11
