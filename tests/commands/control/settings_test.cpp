/*
 * Splits a typed setting into words, gives them to ParseSetting and compares the whole answer,
 * which is a problem text and the parameter changes. A setting that is taken must leave the
 * problem empty, and its changes are compared as hex text, so a table row reads like the change
 * itself. A refused setting must give the exact sentence and no changes. The last test hands its
 * words over directly, because one of them is empty and splitting at blanks cannot produce that.
 */
#include "commands/control/settings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rx11 {
namespace {

// Extraction takes any run of blanks as one separator, so "Drum B Note  $2a" gives four words in
// spite of its two spaces. An empty line gives no words rather than one empty word, and the row
// for the missing setting depends on that.
std::vector<std::string> WordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// "14 24": each change's parameter and value in hex, as a parameter change carries them.
std::string Changes(const std::vector<ParameterSetting>& changes) {
  std::string text;
  // The longest text is a separator and two pairs of digits: ", 14 24" is seven characters, and
  // the closing null makes eight. This holds while a parameter and a value print as two digits;
  // snprintf would cut a longer text.
  char pair[8];
  for (const ParameterSetting& c : changes) {
    std::snprintf(pair, sizeof pair, "%s%02X %02X", text.empty() ? "" : ", ", c.parameter, c.value);
    text += pair;
  }
  return text;
}

ParsedSetting Parse(const std::string& line) {
  return ParseSetting(WordsOf(line));
}

// A drum's parameter is a base for what is set plus the drum's place from 0 to 15: in hex, 00
// channel, 10 note, 20 level, 30 accent and 40 pan. For "drum P note 36" that is 10 + 0F = 1F, and
// 36 is 24 in hex. A name stands for a letter: BD1 and D both give 23 for a level. With all, the
// changes must come in the order A to P.
TEST(ParseSetting, EachSettingIsTheParameterChangeTheMenuSends) {
  struct Case {
    const char* setting;
    const char* changes;
  };
  // An instrument group counts from 74 and its variation from 00, while both are typed from 1:
  // "instrument 2 8" gives 75 07. A variation's name belongs to its group, so HEAVY is 00 for SD1
  // but 02 for BD1. An accented metronome adds 20 in hex to its level: 1F becomes 3F.
  const Case cases[] = {
      // Per drum: the channel is sent one lower, the other values as typed.
      {"drum C channel 10", "02 09"},
      {"drum A channel 1", "00 00"},
      {"drum P channel 16", "0F 0F"},
      {"drum P note 36", "1F 24"},
      {"drum a note 99", "10 63"},
      {"drum D level 0", "23 00"},
      {"drum D level 31", "23 1F"},
      {"drum E accent 31", "34 1F"},
      {"drum A pan 8", "40 08"},
      {"drum A pan 1", "40 01"},
      {"drum A pan 15", "40 0F"},
      // The program's own number conversion, words in any case.
      {"drum hh-open Note $24", "14 24"},
      {"DRUM b NOTE +40", "11 28"},
      {"Drum B Note  $2a", "11 2A"},
      // Every drum by its name as the drum grid shows it, a blank written '-'.
      {"drum SD1 level 1", "20 01"},
      {"drum TOM1 level 1", "21 01"},
      {"drum TOM2 level 1", "22 01"},
      {"drum BD1 level 1", "23 01"},
      {"drum HH-OPEN level 1", "24 01"},
      {"drum RIDE level 1", "25 01"},
      {"drum COWBELL level 1", "26 01"},
      {"drum SHAKER level 1", "27 01"},
      {"drum SD2 level 1", "28 01"},
      {"drum TOM3 level 1", "29 01"},
      {"drum TOM4 level 1", "2A 01"},
      {"drum BD2 level 1", "2B 01"},
      {"drum HH-CLOSED level 1", "2C 01"},
      {"drum CRASH level 1", "2D 01"},
      {"drum RIMSHOT level 1", "2E 01"},
      {"drum claps level 1", "2F 01"},
      // All sixteen drums, A to P.
      {"drum all pan 15",
       "40 0F, 41 0F, 42 0F, 43 0F, 44 0F, 45 0F, 46 0F, 47 0F, 48 0F, 49 0F, 4A 0F, 4B 0F, "
       "4C 0F, 4D 0F, 4E 0F, 4F 0F"},
      {"drum ALL channel 10",
       "00 09, 01 09, 02 09, 03 09, 04 09, 05 09, 06 09, 07 09, 08 09, 09 09, 0A 09, 0B 09, "
       "0C 09, 0D 09, 0E 09, 0F 09"},
      {"volume 63", "73 3F"},
      {"volume 0", "73 00"},
      {"sysex-available", "7D 00"},
      {"SYSEX-AVAILABLE", "7D 00"},
      {"metronome 31", "7F 1F"},
      {"metronome 31 accented", "7F 3F"},
      {"metronome 0 ACCENTED", "7F 20"},
      // Instrument groups and variations by number and by name.
      {"instrument 2 8", "75 07"},
      {"instrument SD1 HEAVY", "74 00"},
      {"instrument sd1 medium", "74 01"},
      {"instrument SD1 LIGHT", "74 02"},
      {"instrument SD1 HI-TUNE-1", "74 03"},
      {"instrument SD1 HI-TUNE-2", "74 04"},
      {"instrument SD1 HI-TUNE-3", "74 05"},
      {"instrument SD1 HI-TUNE-4", "74 06"},
      {"instrument SD1 HI-TUNE-5", "74 07"},
      {"instrument SD2 hi-tune-5", "75 07"},
      {"instrument BD1 MEDIUM-1", "76 00"},
      {"instrument BD1 MEDIUM-2", "76 01"},
      {"instrument BD1 HEAVY", "76 02"},
      {"instrument BD2 3", "77 02"},
      {"instrument HH-CLOSED CLOSED-1", "78 00"},
      {"instrument HH-CLOSED CLOSED-2", "78 01"},
      {"instrument HH-CLOSED PEDAL", "78 02"},
      {"instrument HH-OPEN HH-OPEN-1", "79 00"},
      {"instrument HH-OPEN HH-OPEN-2", "79 01"},
      {"instrument COWBELL COWBELL-1", "7A 00"},
      {"instrument 7 COWBELL-2", "7A 01"},
      {"instrument RIMSHOT RIMSHOT-1", "7B 00"},
      {"instrument RIMSHOT RIMSHOT-2", "7B 01"},
      {"instrument CLAPS CLAPS-1", "7C 00"},
      {"instrument 9 claps-2", "7C 01"},
      {"instrument $9 $2", "7C 01"},
  };
  for (const Case& c : cases) {
    // The expectations below do not stop the loop, so a failure needs the setting beside it to
    // show its row.
    SCOPED_TRACE(c.setting);
    const ParsedSetting parsed = Parse(c.setting);
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(Changes(parsed.changes), c.changes);
  }
}

// A wrong word is answered with what was expected and the word itself, a missing word with what
// has to follow the words so far, and a surplus word with the setting that was already complete.
TEST(ParseSetting, RefusesWithWhatWasExpectedAndWhatWasGiven) {
  // This list ends two kinds of answer, for an unknown drum and for a missing one, so it is
  // written once and joined to both.
  const std::string drums =
      "a letter from A to P, a drum's name (SD1 TOM1 TOM2 BD1 HH-OPEN RIDE COWBELL SHAKER SD2 "
      "TOM3 TOM4 BD2 HH-CLOSED CRASH RIMSHOT CLAPS) or all";
  const std::string groups =
      "a number from 1 to 9 or its name (SD1 SD2 BD1 BD2 HH-CLOSED HH-OPEN COWBELL RIMSHOT "
      "CLAPS)";
  struct Case {
    const char* setting;
    std::string problem;
  };
  const Case cases[] = {
      // Each range's ends, one beyond.
      {"drum A channel 0", "a drum's channel is a number from 1 to 16, not 0"},
      {"drum A channel 17", "a drum's channel is a number from 1 to 16, not 17"},
      {"drum A note 35", "a drum's note is a number from 36 to 99, not 35"},
      {"drum A note 100", "a drum's note is a number from 36 to 99, not 100"},
      {"drum A note 12", "a drum's note is a number from 36 to 99, not 12"},
      {"drum A level -1", "a drum's level is a number from 0 to 31, not -1"},
      {"drum A level 32", "a drum's level is a number from 0 to 31, not 32"},
      {"drum A accent 32", "a drum's accent is a number from 0 to 31, not 32"},
      {"drum A pan 0", "a drum's pan is a number from 1 to 15, not 0"},
      {"drum A pan 16", "a drum's pan is a number from 1 to 15, not 16"},
      {"volume 64", "the total volume is a number from 0 to 63, not 64"},
      {"volume -1", "the total volume is a number from 0 to 63, not -1"},
      {"metronome 32", "the metronome's level is a number from 0 to 31, not 32"},
      {"instrument 0 1", "an instrument group is " + groups + ", not 0"},
      {"instrument 10 1", "an instrument group is " + groups + ", not 10"},
      {"instrument HH-OPEN 3",
       "a variation of HH-OPEN is a number from 1 to 2 or its name (HH-OPEN-1 HH-OPEN-2), not 3"},
      {"instrument SD1 0",
       "a variation of SD1 is a number from 1 to 8 or its name (HEAVY MEDIUM LIGHT HI-TUNE-1 "
       "HI-TUNE-2 HI-TUNE-3 HI-TUNE-4 HI-TUNE-5), not 0"},
      // A variation of another group is not this group's.
      {"instrument BD1 PEDAL",
       "a variation of BD1 is a number from 1 to 3 or its name (MEDIUM-1 MEDIUM-2 HEAVY), not "
       "PEDAL"},
      // Numbers the conversion refuses.
      {"volume 1a", "the total volume is a number from 0 to 63, not 1a"},
      {"volume $", "the total volume is a number from 0 to 63, not $"},
      // Unknown words.
      {"tempo 120",
       "a setting is drum, volume, instrument, sysex-available or metronome, not tempo"},
      {"drum Q note 36", "a drum is " + drums + ", not Q"},
      {"drum HH_OPEN note 36", "a drum is " + drums + ", not HH_OPEN"},
      {"drum A tune 3", "a drum's setting is channel, note, level, accent or pan, not tune"},
      {"metronome 20 loud", "after the metronome's level comes accented or nothing, not loud"},
      // Missing words.
      {"", "a setting (drum, volume, instrument, sysex-available or metronome) is missing"},
      {"drum", "drum needs a drum: " + drums},
      {"drum A", "drum A needs what to set: channel, note, level, accent or pan"},
      {"drum A note", "drum A note needs a number from 36 to 99"},
      {"volume", "volume needs a number from 0 to 63"},
      {"instrument", "instrument needs a group: " + groups},
      {"instrument CLAPS",
       "instrument CLAPS needs a variation: a number from 1 to 2 or its name (CLAPS-1 CLAPS-2)"},
      {"metronome", "metronome needs a number from 0 to 31"},
      // Extra words.
      {"drum A note 36 37", "37 is one word too many after drum A note 36"},
      {"sysex-available now", "now is one word too many after sysex-available"},
      {"metronome 1 accented accented", "accented is one word too many after metronome 1 accented"},
      {"volume 20 x", "x is one word too many after volume 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const ParsedSetting parsed = Parse(c.setting);
    EXPECT_EQ(parsed.problem, c.problem);
    // A refusal must leave nothing to send, even when the first words were good: "volume 20 x"
    // begins with a whole setting, yet it may not return a change.
    EXPECT_TRUE(parsed.changes.empty());
  }
}

TEST(ParseSetting, ShowsWhatWasGivenWithoutItsControlCodes) {
  // ESC and BEL are each replaced by one '?' and the printable characters between them stay, so
  // the word can still be recognised but holds no sequence for a terminal to act on.
  const std::vector<std::string> words = {"volume", "6\x1b]0;x\a"};
  EXPECT_EQ(ParseSetting(words).problem, "the total volume is a number from 0 to 63, not 6?]0;x?");
  // An empty word is present, not missing, so the answer is about the range and shows '' where the
  // word would stand.
  const std::vector<std::string> empty = {"volume", ""};
  EXPECT_EQ(ParseSetting(empty).problem, "the total volume is a number from 0 to 63, not ''");
}

}  // namespace
}  // namespace rx11
