/*
 * Feeds byte sequences to ReadSyx, which splits a file into system-exclusive messages or names a
 * problem, and passes the result on to FindDump, which picks the one dump of a wanted kind. Input
 * comes as binary messages or as hex text, and both must give the same messages. An empty problem
 * string stands for success throughout. The problem texts are compared word for word, positions
 * included, so a change of wording or of how positions are counted has to be made here too.
 */
#include "commands/io/syx_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/dump_image.h"

namespace rx11 {
namespace {

using message::Dump;
using Bytes = std::vector<uint8_t>;

// A valid dump on channel 0 with 01 in each data byte. The size comes from the kind: the tests
// below rely on 196 bytes for a parameter dump and 8210 for a pattern/song dump.
Bytes WholeDump(Dump kind) {
  return sim::MakeDump(kind, 0, Bytes(message::DumpDataCount(kind), 0x01));
}

// Puts the parts one after the other with nothing between them, so the offset of a part is the sum
// of the sizes before it.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A short, complete message that is no dump. Its length of 7 bytes gives the offsets 7 and 14 in
// the problem texts below.
const Bytes kBreak = {0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7};

TEST(ReadSyx, SplitsAFileOfWholeMessagesIntoThem) {
  // The different message stands in the middle, so a wrong split or a changed order would show.
  const Bytes file = Join({kBreak, WholeDump(Dump::kParameter), kBreak});
  const SyxContents contents = ReadSyx(file);
  EXPECT_EQ(contents.problem, "");
  ASSERT_EQ(contents.messages.size(), 3u);
  EXPECT_EQ(contents.messages[0], kBreak);
  EXPECT_EQ(contents.messages[1], WholeDump(Dump::kParameter));
  EXPECT_EQ(contents.messages[2], kBreak);
}

TEST(ReadSyx, SaysWhatItFoundInAFileThatIsNotWholeMessages) {
  // Byte positions count from 0 at the start of the file. After one kBreak the next message begins
  // at byte 7, after two at byte 14. A status byte inside a message is reported with two
  // positions: where the message began and where the byte stands. The beginning of a foreign file
  // is quoted in hex, as 00 01 F0 F7.
  struct Case {
    Bytes file;
    std::string problem;
  };
  const Case cases[] = {
      {{}, "is empty"},
      {{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1},
       "is a Standard MIDI File (it begins MThd), not a system-exclusive file"},
      {{0x90}, "is not a system-exclusive file: it begins 90, not F0"},
      {{0x00, 0x01, 0xF0, 0xF7}, "is not a system-exclusive file: it begins 00 01 F0 F7, not F0"},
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

// Takes the characters as bytes unchanged, with no zero byte at the end.
Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// "F0 43 ... F7" and a line end for each message, as a librarian writes its plain text.
std::string HexLines(std::initializer_list<Bytes> messages, const std::string& line_end = "\n") {
  std::string text;
  for (const Bytes& m : messages) {
    for (size_t i = 0; i < m.size(); ++i) {
      // Room for the longest piece: a space, two digits and the closing zero.
      char pair[4];
      // The space goes before each pair but the first, so a line has no blank at either end.
      std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", m[i]);
      text += pair;
    }
    text += line_end;
  }
  return text;
}

// The shapes other tools' files come in, and what is read from each.
TEST(ReadSyx, ReadsTheShapesOtherToolsWrite) {
  const Bytes dump = WholeDump(Dump::kParameter);
  Bytes with_clocks = dump;
  // Real-time bytes, F8 to FF, may come between any two bytes of a MIDI stream, even inside a
  // system-exclusive message. One goes near the start, one into the data and one just before the
  // closing F7; the reader must drop all three and return the original dump.
  with_clocks.insert(with_clocks.begin() + 5, 0xF8);
  with_clocks.insert(with_clocks.begin() + 100, 0xFE);
  with_clocks.insert(with_clocks.end() - 1, 0xFF);
  std::string lower = HexLines({kBreak});
  // tolower is undefined for negative values other than EOF, so the character goes through
  // unsigned char first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The expected messages are the clean ones: line ends after the last F7, a byte order mark and
  // real-time bytes must all be gone from the result.
  struct Case {
    const char* what;
    Bytes file;
    std::vector<Bytes> messages;
  };
  const Case cases[] = {
      {"binary", Join({kBreak, dump}), {kBreak, dump}},
      {"binary with a line end after its last F7", Join({dump, Text("\n")}), {dump}},
      {"binary with CR LF after its last F7", Join({kBreak, Text("\r\n\r\n")}), {kBreak}},
      {"real-time bytes inside a message", with_clocks, {dump}},
      {"hex text, a message a line", Text(HexLines({kBreak, dump})), {kBreak, dump}},
      {"hex text with CR LF", Text(HexLines({dump, kBreak}, "\r\n")), {dump, kBreak}},
      {"hex text without a line end", Text("F0 43 10 03 7E 00 F7"), {kBreak}},
      {"hex text in lower case", Text(lower), {kBreak}},
      {"hex text in runs of pairs, lines cut anywhere",
       Text("  F04310\n\t037E\n00F7\n\n"),
       {kBreak}},
      {"hex text after a byte order mark",
       Join({{0xEF, 0xBB, 0xBF}, Text(HexLines({kBreak}))}),
       {kBreak}},
      {"hex text with a real-time byte inside", Text("F0 43 10 F8 03 7E 00 F7"), {kBreak}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SyxContents contents = ReadSyx(c.file);
    EXPECT_EQ(contents.problem, "");
    // Compares whole messages, so a byte wrongly dropped or kept fails even when the number of
    // messages is right.
    EXPECT_EQ(contents.messages, c.messages);
  }
}

TEST(ReadSyx, SaysWhereHexTextIsNotHexBytes) {
  // Lines and columns count from 1. In "F0 43 1 03 F7" the pairs and blanks fill columns 1 to 6,
  // so the lone 1 is at column 7. In "F043107E00F70" six pairs fill columns 1 to 12 and the odd
  // digit is at 13. A byte order mark takes no column. A word longer than 16 characters is cut
  // there and gets three dots. The last cases are good hex, so the checks for binary files apply
  // to the decoded bytes: 4D 54 68 64 is MThd.
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {"F0 43 10 03 7E 00 F7\nF0 43 1 03 F7\n",
       "holds '1' at line 2, column 7, which is not hex bytes"},
      {"F0 43 XY F7", "holds 'XY' at line 1, column 7, which is not hex bytes"},
      // Pairs one after the other: the digit left over at the end is where it is.
      {"F0 43\nF043107E00F70\n", "holds '0' at line 2, column 13, which is not hex bytes"},
      {"\xEF\xBB\xBF"
       "F04310Z37E00F7",
       "holds 'Z37E00F7' at line 1, column 7, which is not hex bytes"},
      {"F0 43 F0x", "holds 'x' at line 1, column 9, which is not hex bytes"},
      {"0xF0, 0x43", "holds '0xF0,' at line 1, column 1, which is not hex bytes"},
      {"F0 this-is-a-long-word-indeed F7",
       "holds 'this-is-a-long-w...' at line 1, column 4, which is not hex bytes"},
      {" \r\n\n", "holds only blanks and line ends"},
      {"F0 43 10 03", "ends inside a message: no F7 after the F0 at byte 0"},
      {"4D 54 68 64", "is a Standard MIDI File (it begins MThd), not a system-exclusive file"},
      {"90 40 7F", "is not a system-exclusive file: it begins 90 40 7F, not F0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadSyx(Text(c.text)).problem, c.problem);
  }
}

TEST(FindDump, TakesExactlyOneWholeDumpOfTheKind) {
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    const SyxContents contents = ReadSyx(WholeDump(kind));
    const DumpFound found = FindDump(contents, kind);
    EXPECT_EQ(found.problem, "");
    // Builds a Bytes from the range so that the two sides have the same type and are compared byte
    // by byte.
    EXPECT_EQ(Bytes(found.dump.begin(), found.dump.end()), WholeDump(kind));
    EXPECT_EQ(found.state, message::DumpState::kWhole);
  }
}

// A dump with its frame but not its checksum or count is found, as damaged, for the command to
// refuse in its own words or to take with --ignore-checksum.
TEST(FindDump, FindsADamagedDumpAndSaysItIsDamaged) {
  struct Case {
    std::string name;
    size_t at;  // the byte flipped in its low bit
  };
  // The dump has 196 bytes, 0 to 195. The closing F7 is at 195 and the checksum just before it at
  // 194.
  const Case cases[] = {{"a data byte", 100}, {"the checksum", 194}, {"a count byte", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = WholeDump(Dump::kParameter);
    // Flipping the low bit leaves the high bit clear, so the byte is still a data byte and the
    // message still splits correctly. Only the checksum or the count no longer fits.
    damaged[c.at] ^= 0x01;
    // Tried alone and among other messages: damage must not make the search pass over the dump,
    // even when a whole dump of the other kind follows it.
    for (const Bytes& file : {damaged, Join({kBreak, damaged, WholeDump(Dump::kPatternSong)})}) {
      const SyxContents contents = ReadSyx(file);
      const DumpFound found = FindDump(contents, Dump::kParameter);
      EXPECT_EQ(found.problem, "");
      EXPECT_EQ(Bytes(found.dump.begin(), found.dump.end()), damaged);
      EXPECT_EQ(found.state, message::DumpState::kDamaged);
    }
  }
}

// A backup made with other tools: both dumps in one file, maybe with other messages; each kind
// is imported from it.
TEST(FindDump, TakesTheOneDumpOfTheKindAmongOtherMessages) {
  const SyxContents contents =
      ReadSyx(Join({kBreak, WholeDump(Dump::kPatternSong), WholeDump(Dump::kParameter)}));
  // The same contents serve both searches; the dump of the other kind is no obstacle here.
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    const DumpFound found = FindDump(contents, kind);
    EXPECT_EQ(found.problem, "");
    EXPECT_EQ(Bytes(found.dump.begin(), found.dump.end()), WholeDump(kind));
  }
}

TEST(FindDump, SaysWhyAFileIsNotOneDumpOfTheKind) {
  Bytes short_pattern = WholeDump(Dump::kPatternSong);
  // Removes one data byte, leaving 8209 of 8210. The frame is intact, so ReadSyx accepts the
  // message and only its length tells it from a dump.
  short_pattern.erase(short_pattern.begin() + 10);
  Bytes foreign = WholeDump(Dump::kParameter);
  // Changes the manufacturer's ID, the byte after F0. The length is still 196, so length alone
  // must not make a message a parameter dump.
  foreign[1] = 0x41;
  // With several messages the problem lists them in groups, in the order in which each group first
  // appears: break, parameter dump, break, short message gives "2 messages of 7 bytes, a parameter
  // dump and a message of 8209 bytes". A single message is instead set against what was wanted, by
  // length or by kind. The last case shows that a problem found by ReadSyx comes through FindDump
  // unchanged.
  struct Case {
    Bytes file;
    Dump kind;
    std::string problem;
  };
  const Case cases[] = {
      {Join({WholeDump(Dump::kPatternSong), WholeDump(Dump::kPatternSong)}), Dump::kPatternSong,
       "holds 2 messages: 2 pattern/song dumps"},
      {Join({WholeDump(Dump::kPatternSong), WholeDump(Dump::kParameter),
             WholeDump(Dump::kPatternSong)}),
       Dump::kPatternSong, "holds 3 messages: 2 pattern/song dumps and a parameter dump"},
      {Join({kBreak, WholeDump(Dump::kParameter), kBreak, short_pattern}), Dump::kPatternSong,
       "holds 4 messages: 2 messages of 7 bytes, a parameter dump and a message of 8209 bytes"},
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
    const SyxContents contents = ReadSyx(c.file);
    const DumpFound found = FindDump(contents, c.kind);
    EXPECT_EQ(found.problem, c.problem);
    // With a problem set, no dump is handed over, not even the first of two good ones.
    EXPECT_TRUE(found.dump.empty());
  }
}

}  // namespace
}  // namespace rx11
