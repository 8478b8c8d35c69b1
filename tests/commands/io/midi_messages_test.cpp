// The files send reads: any whole MIDI messages, binary or hex text or lines of the MIDI log,
// and where one is not that.

#include "commands/io/midi_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"

namespace rx11 {
namespace {

using testing::Hex;

// Turns a literal into the bytes a file would hold, so text and binary cases go through the same
// reader.
std::vector<uint8_t> Text(const std::string& text) {
  return {text.begin(), text.end()};
}

// The messages as one string, each in hex, separated by " | ".
std::string Shown(const MidiFileContents& contents) {
  // A real-time byte or a running-status message stands as an entry of its own, so the separators
  // show where the reader divided the bytes.
  std::string shown;
  for (const std::vector<uint8_t>& m : contents.messages) {
    if (!shown.empty()) shown += " | ";
    shown += Hex(m);
  }
  return shown;
}

TEST(MidiFile, TakesEveryKindOfWholeMessage) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string messages;
  };
  // Real-time bytes between messages are kept and leave running status alone; inside a message
  // they are dropped. In binary, a trailing line end counts as data where it completes a message:
  // after 99 24 64, the pair 0D 0A is a second note, but a lone 0A would be half of one and is
  // left off. After F7 no running status is left, so both line-end bytes go.
  const Case cases[] = {
      {"a drum heard", Text("99 24 64\n89 24 00\n"), "99 24 64 | 89 24 00"},
      {"running status", Text("99 24 64 26 64 24 00"), "99 24 64 | 26 64 | 24 00"},
      {"running status of one data byte", Text("C9 05 06 07"), "C9 05 | 06 | 07"},
      {"running status goes on past a real-time byte", Text("90 24 64 F8 26 64"),
       "90 24 64 | F8 | 26 64"},
      {"system common", Text("F3 02 F2 10 20 F6 F1 33"), "F3 02 | F2 10 20 | F6 | F1 33"},
      {"real-time", Text("FA F8 FB FC"), "FA | F8 | FB | FC"},
      {"real-time inside a message is left out", Text("F0 43 F8 10 F7 90 FE 24 64"),
       "F0 43 10 F7 | 90 24 64"},
      {"pairs run together, either case", Text("992464\nf0431003 7e00f7"),
       "99 24 64 | F0 43 10 03 7E 00 F7"},
      {"the MIDI log: what was sent, and not what was received",
       Text("> F0 43 10 03 7E 00 F7\n< 99 24 64\n  > FA\r\n<F8\n>99 24 64\n"),
       "F0 43 10 03 7E 00 F7 | FA | 99 24 64"},
      {"a message over several lines", Text("F0 43\n10 03\n7E 00 F7\n"),
       "F0 43 10 03 7E 00 F7"},
      {"binary", {0x99, 0x24, 0x64, 0x24, 0x00, 0xF0, 0x43, 0xF7, 0xFC}, "99 24 64 | 24 00 | F0 43 F7 | FC"},
      {"binary with line ends after it", {0x99, 0x24, 0x64, '\n'}, "99 24 64"},
      {"binary with line ends after system exclusive", {0xF0, 0x43, 0xF7, '\r', '\n'},
       "F0 43 F7"},
      {"binary whose line ends are a message under running status",
       {0x99, 0x24, 0x64, '\r', '\n'}, "99 24 64 | 0D 0A"},
      {"binary whose last data byte is a line end's", {0x99, 0x24, '\n'}, "99 24 0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MidiFileContents contents = ReadMidiFile(c.file);
    // A problem would leave the message list in doubt, so its absence is checked along with the
    // messages.
    EXPECT_EQ(contents.problem, "");
    EXPECT_EQ(Shown(contents), c.messages);
  }
}

TEST(MidiFile, SaysWhereAFileIsNotWholeMessages) {
  struct Case {
    std::vector<uint8_t> file;
    std::string refusal;  // after the file's name
  };
  // Text is placed by line, counted from 1, and binary by byte, counted from 0. A message cut by
  // another byte is reported where that byte stands, and its own beginning is added if it is
  // elsewhere: 90 at byte 3, F0 at byte 0. One cut by the end of the file is reported where it
  // began. System exclusive and system common messages end running status, so the 24 after F7 and
  // the 05 after F3 01 have no status byte.
  const Case cases[] = {
      {Text("24 64\n"), ":1: a data byte 24 with no status byte before it"},
      {Text("99 24 64\n\nF0 43 F7 24\n"), ":3: a data byte 24 with no status byte before it"},
      {Text("F3 01 05"), ":1: a data byte 05 with no status byte before it"},
      {Text("F0 43 10\n> 99 24 64\n"), ":2: the message begun with F0 on line 1 is cut short by 99"},
      {Text("99 24 F7"), ":1: the message begun with 99 is cut short by F7"},
      {Text("99 24 64\n89 24\n"), ":2: the message begun with 89 is cut short by the end of the file"},
      {Text("F7"), ":1: an F7 with no F0 before it"},
      {Text("99 24 64\n> F0 4x F7\n"), ":2: '4x' at column 6 is not hex bytes"},
      {Text("< 99 24 64\n\n"), " holds only blanks and line ends"},
      {{}, " is empty"},
      {Text("MThd"), " is a Standard MIDI File (it begins MThd), not a file of MIDI messages"},
      {{0x43, 0x00, 0xF7}, " at byte 0: a data byte 43 with no status byte before it"},
      {{0xF0, 0x43, 0x10, 0x90, 0x24, 0x64},
       " at byte 3: the message begun with F0 at byte 0 is cut short by 90"},
      {{0x99, 0x24, 0x64, 0x24}, " at byte 3: the message begun with 24 is cut short by the end of the file"},
      {{0xF0, 0x43, 0x10, '\n'}, " at byte 0: the message begun with F0 is cut short by the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    const MidiFileContents contents = ReadMidiFile(c.file);
    // Place and problem are compared joined, as they would follow a file's name. For an empty file
    // or a Standard MIDI File the text names no line or byte, since the whole file is refused.
    EXPECT_EQ(contents.where + contents.problem, c.refusal);
  }
}

}  // namespace
}  // namespace rx11
