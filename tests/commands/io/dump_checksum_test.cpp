/*
 * Checks how damage in a dump is put into words and when it stops a command. DumpOf builds a whole
 * dump and a test then spoils one byte of it, so the expected words follow from that byte alone.
 * DamageOf gives the words, CheckChecksum refuses or only reports one dump of a named kind, and
 * CheckChecksums does this over a list of messages.
 */
#include "commands/io/dump_checksum.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/dump_image.h"
#include "support/exit_of.h"

namespace rx11 {
namespace {

using message::Dump;
using testing::ExitOf;
using Bytes = std::vector<uint8_t>;

// Data 00 01 02 ... 7F 00 ...: their checksum differs from dump to dump, byte to byte.
Bytes DumpOf(Dump kind) {
  Bytes data(message::DumpDataCount(kind));
  // The mask keeps each value below 80h: a byte with its top bit set would be a MIDI status byte,
  // not data.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i & 0x7F);
  return sim::MakeDump(kind, 0, data);
}

TEST(DamageOf, NamesTheChecksumAndWhatTheDataNeedOrTheCountBytes) {
  struct Case {
    Dump kind;
    size_t at;
    uint8_t value;
    std::string words;
  };
  // A count is two seven-bit halves: 01 3C is 1 * 128 + 60 = 188 bytes. The second case raises the
  // first data byte from 00 to 04, so the sum's low seven bits go from 2A to 2E and the checksum
  // needed falls from 56 to 52.
  const Case cases[] = {
      // 188 data bytes 00-7F, 00-3B sum to 26AAh: 56 makes the low seven bits zero.
      {Dump::kParameter, 194, 0x12,
       "the parameter dump is damaged: its checksum is 12, its data need 56"},
      {Dump::kParameter, 6, 0x04,
       "the parameter dump is damaged: its checksum is 56, its data need 52"},
      {Dump::kPatternSong, 5, 0x0B,
       "the pattern/song dump is damaged: its count bytes are 40 0B, not 40 0A"},
      {Dump::kParameter, 4, 0x00,
       "the parameter dump is damaged: its count bytes are 00 3C, not 01 3C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    Bytes dump = DumpOf(c.kind);
    dump[c.at] = c.value;
    ASSERT_EQ(message::StateOfDump(dump, c.kind), message::DumpState::kDamaged);
    EXPECT_EQ(DamageOf(dump, c.kind), c.words);
  }
}

TEST(CheckChecksum, RefusesADamagedDumpUnlessItsChecksumIsIgnored) {
  Bytes dump = DumpOf(Dump::kParameter);
  dump[194] = 0x12;
  std::ostringstream err;
  const ProgramExit e = ExitOf([&] { CheckChecksum(dump, Dump::kParameter, false, err); });
  EXPECT_EQ(e.status(), 65);
  EXPECT_EQ(std::string(e.what()),
            "rx11: the parameter dump is damaged: its checksum is 12, its data need 56");
  EXPECT_EQ(err.str(), "");
  // The refusal left the stream empty, so the line expected in it next comes from this call alone.
  EXPECT_NO_THROW(CheckChecksum(dump, Dump::kParameter, true, err));
  EXPECT_EQ(err.str(),
            "rx11: the parameter dump is damaged: its checksum is 12, its data need 56\n");
}

// What is whole, and what is no dump of the kind at all (the caller's to refuse), pass unsaid.
TEST(CheckChecksum, LetsWholeDumpsAndOtherBytesPass) {
  Bytes not_framed = DumpOf(Dump::kParameter);
  // With its top bit set, 92h cannot be a checksum at all, so these bytes count as no dump rather
  // than a damaged one.
  not_framed[194] = 0x92;
  for (const Bytes& bytes : {DumpOf(Dump::kParameter), not_framed, DumpOf(Dump::kPatternSong)}) {
    std::ostringstream err;
    EXPECT_NO_THROW(CheckChecksum(bytes, Dump::kParameter, false, err));
    EXPECT_EQ(err.str(), "");
  }
}

TEST(CheckChecksums, LooksAtEveryDumpOfEitherKindAmongTheMessages) {
  Bytes damaged = DumpOf(Dump::kPatternSong);
  // The damaged dump stands last, so it is found only if the check goes on past the short message
  // and the whole dump before it.
  damaged[5] = 0x0B;
  const Bytes brk = {0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7};
  const std::vector<Bytes> messages = {brk, DumpOf(Dump::kParameter), damaged};
  std::ostringstream err;
  const ProgramExit e = ExitOf([&] { CheckChecksums(messages, false, err); });
  EXPECT_EQ(e.status(), 65);
  EXPECT_EQ(std::string(e.what()),
            "rx11: the pattern/song dump is damaged: its count bytes are 40 0B, not 40 0A");
  EXPECT_NO_THROW(CheckChecksums(std::vector<Bytes>{brk, DumpOf(Dump::kParameter)}, false, err));
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace rx11
