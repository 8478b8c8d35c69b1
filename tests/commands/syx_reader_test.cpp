/*
 * Builds byte strings in memory and checks how they are read in two steps. ReadSyx cuts a file
 * into whole messages or says in `problem` why it can't, and NotOneDump takes that result and says
 * why it is not a single dump of the wanted kind. In both, an empty string means nothing is wrong.
 */
#include "commands/syx_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rx11 {
namespace {

using message::Dump;
using Bytes = std::vector<uint8_t>;

// Only the frame, the header and the size are those of a real dump. The count and checksum places
// keep the filler 0x01, and NotOneDump is still expected to accept the result, so these tests
// don't cover damaged contents. The filler has to stay below 0x80, or ReadSyx would report a
// status byte inside the message.
Bytes WholeDump(Dump kind) {
  Bytes bytes(message::DumpSize(kind), 0x01);
  bytes[0] = 0xF0;
  bytes[1] = 0x43;
  bytes[2] = 0x00;
  bytes[3] = kind == Dump::kPatternSong ? 0x7E : 0x0B;
  bytes.back() = 0xF7;
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Seven bytes long, which the offsets in the expected texts rely on: what follows one of these is
// at byte 7, what follows two is at byte 14.
const Bytes kBreak = {0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7};

TEST(ReadSyx, SplitsAFileOfWholeMessagesIntoThem) {
  const Bytes file = Join({kBreak, WholeDump(Dump::kParameter), kBreak});
  const SyxContents contents = ReadSyx(file);
  EXPECT_EQ(contents.problem, "");
  ASSERT_EQ(contents.messages.size(), 3u);
  EXPECT_EQ(contents.messages[0], kBreak);
  EXPECT_EQ(contents.messages[1], WholeDump(Dump::kParameter));
  EXPECT_EQ(contents.messages[2], kBreak);
}

TEST(ReadSyx, SaysWhatItFoundInAFileThatIsNotWholeMessages) {
  struct Case {
    Bytes file;
    std::string problem;
  };
  const Case cases[] = {
      {{}, "is empty"},
      {{'M', 'T', 'h', 'd', 0, 0, 0, 6},
       "is not a system-exclusive file: it begins 4D 54 68 64, not F0"},
      {{0x90}, "is not a system-exclusive file: it begins 90, not F0"},
      {{0xF0, 0x43, 0x01}, "ends inside a message: no F7 after the F0 at byte 0"},
      {Join({kBreak, {0xF0, 0x43}}), "ends inside a message: no F7 after the F0 at byte 7"},
      {{0xF0, 0x43, 0x90, 0x40, 0xF7},
       "has a status byte 90 inside the message at byte 0, at byte 2"},
      {{0xF0, 0x43, 0xF0, 0x40, 0xF7},
       "has a status byte F0 inside the message at byte 0, at byte 2"},
      {Join({kBreak, {0x00}, kBreak}),
       "has a byte 00 outside a message at byte 7 (after 1 message)"},
      {Join({kBreak, kBreak, {0xF7}}),
       "has a byte F7 outside a message at byte 14 (after 2 messages)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(ReadSyx(c.file).problem, c.problem);
  }
}

TEST(NotOneDump, TakesExactlyOneWholeDumpOfTheKind) {
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    EXPECT_EQ(NotOneDump(ReadSyx(WholeDump(kind)), kind), "");
  }
}

TEST(NotOneDump, SaysWhyAFileIsNotOneDumpOfTheKind) {
  Bytes short_pattern = WholeDump(Dump::kPatternSong);
  // Takes out a filler byte and leaves F0 and F7 alone, so ReadSyx still finds one whole message
  // and only its length, 8209, is wrong.
  short_pattern.erase(short_pattern.begin() + 10);
  Bytes foreign = WholeDump(Dump::kParameter);
  foreign[1] = 0x41;
  struct Case {
    Bytes file;
    Dump kind;
    std::string problem;
  };
  // The last case has no message at all: the problem ReadSyx found comes through NotOneDump
  // unchanged.
  const Case cases[] = {
      {Join({WholeDump(Dump::kPatternSong), WholeDump(Dump::kPatternSong)}), Dump::kPatternSong,
       "holds 2 messages"},
      {short_pattern, Dump::kPatternSong,
       "holds a message of 8209 bytes; a pattern/song dump has 8210"},
      {WholeDump(Dump::kParameter), Dump::kPatternSong,
       "holds a parameter dump, not a pattern/song dump"},
      {WholeDump(Dump::kPatternSong), Dump::kParameter,
       "holds a pattern/song dump, not a parameter dump"},
      {kBreak, Dump::kParameter, "holds a message of 7 bytes; a parameter dump has 196"},
      {foreign, Dump::kParameter,
       "holds a message of 196 bytes that is not a parameter dump of an RX11"},
      {{}, Dump::kParameter, "is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(NotOneDump(ReadSyx(c.file), c.kind), c.problem);
  }
}

}  // namespace
}  // namespace rx11
