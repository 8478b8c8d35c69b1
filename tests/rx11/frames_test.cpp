/*
 * Checks the frame and integrity rules for the two kinds of dump. Two builders feed the tests:
 * FramedDump makes bytes with a correct frame only, and CountedDump starts from those and adds
 * count bytes and a checksum that fit. The frame tests use the first, the state tests the second.
 * The case tables alter a fresh buffer and then ask for the verdict.
 */
#include "rx11/frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace rx11 {
namespace {

using message::Dump;

// The frame of a dump of `kind` on channel 3: F0 43 03, the format byte, data bytes 00-7F, F7
// (its count bytes and checksum as the data fall).
std::vector<uint8_t> FramedDump(Dump kind) {
  std::vector<uint8_t> bytes(message::DumpSize(kind));
  // Wrapping at 80h keeps the filler below the status bytes: index 127 holds 7F and index 128
  // holds 00 again. Bytes 4 and 5 end up as 04 05, the counts of neither kind, so IsFramedDump has
  // to accept a frame whose counts do not fit.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 0x80);
  bytes[0] = 0xF0;
  bytes[1] = 0x43;
  bytes[2] = 0x03;
  bytes[3] = kind == Dump::kPatternSong ? 0x7E : 0x0B;
  bytes.back() = 0xF7;
  return bytes;
}

TEST(IsFramedDump, TakesTheFrameOfEitherKindOnAnyChannel) {
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    std::vector<uint8_t> bytes = FramedDump(kind);
    // The two ends of the accepted range; the next value, 10, is among the refused cases below.
    for (uint8_t device : {0x00, 0x0F}) {
      bytes[2] = device;
      EXPECT_TRUE(message::IsFramedDump(bytes, kind)) << int(device);
    }
  }
}

TEST(IsFramedDump, RefusesADumpThatBreaksAnyRule) {
  struct Case {
    std::string broken;
    std::function<void(std::vector<uint8_t>&)> make;
  };
  // The two length cases touch the place just before the closing F7, so both ends of the frame
  // stay right and only the size is wrong. The XOR value 7E ^ 0B is 75, which turns either format
  // byte into the other, so one entry serves both kinds.
  const Case cases[] = {
      {"not F0 first", [](auto& b) { b[0] = 0xF1; }},
      {"not Yamaha", [](auto& b) { b[1] = 0x41; }},
      {"device byte 10", [](auto& b) { b[2] = 0x10; }},
      {"device byte of a request", [](auto& b) { b[2] = 0x23; }},
      {"format byte of the other kind", [](auto& b) { b[3] ^= 0x7E ^ 0x0B; }},
      {"no F7 last", [](auto& b) { b.back() = 0x7F; }},
      {"a status byte inside", [](auto& b) { b[b.size() / 2] = 0x90; }},
      {"FF just before the F7", [](auto& b) { b[b.size() - 2] = 0xFF; }},
      {"80 just after the format byte", [](auto& b) { b[4] = 0x80; }},
      {"one byte short", [](auto& b) { b.erase(b.end() - 2); }},
      {"one byte long", [](auto& b) { b.insert(b.end() - 1, 0x00); }},
      {"all FF (a capture stopped at once)", [](auto& b) { b.assign(b.size(), 0xFF); }},
      {"all zero (an empty bank)", [](auto& b) { b.assign(b.size(), 0x00); }},
  };
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.broken);
      std::vector<uint8_t> bytes = FramedDump(kind);
      c.make(bytes);
      EXPECT_FALSE(message::IsFramedDump(bytes, kind));
    }
  }
}

// FramedDump with the kind's count bytes and the checksum its data need.
std::vector<uint8_t> CountedDump(Dump kind) {
  std::vector<uint8_t> bytes = FramedDump(kind);
  const size_t count = message::DumpDataCount(kind);
  // The count travels as two seven-bit halves, high half first: 8202 becomes 40 0A and 188 becomes
  // 01 3C.
  bytes[4] = static_cast<uint8_t>(count >> 7);
  bytes[5] = static_cast<uint8_t>(count & 0x7F);
  bytes[bytes.size() - 2] = message::NeededChecksum(bytes);
  return bytes;
}

TEST(StateOfDump, KnowsTheCountBytesAndTheChecksumOfEachKind) {
  EXPECT_EQ(message::DumpDataCount(Dump::kPatternSong), 0x40u * 128 + 0x0A);
  EXPECT_EQ(message::DumpDataCount(Dump::kParameter), 0x01u * 128 + 0x3C);
  // Data 01 02 7F sum to 82h: 7E brings the low seven bits to zero.
  const std::vector<uint8_t> data = {0x01, 0x02, 0x7F};
  EXPECT_EQ(message::DumpChecksum(data), 0x7E);
  // An empty sum needs nothing added. Taking the sum from 80h without masking would give 80h,
  // which is a status byte.
  EXPECT_EQ(message::DumpChecksum({}), 0x00);
}

TEST(StateOfDump, TellsAWholeDumpFromADamagedOneAndFromOneThatIsNotWhole) {
  struct Case {
    std::string what;
    std::function<void(std::vector<uint8_t>&)> make;
    message::DumpState state;
  };
  // The damaged cases change only bits below 80h, so the frame still holds and just the count or
  // checksum disagrees. Once the frame itself is broken the answer is kNotWhole.
  const Case cases[] = {
      {"as made", [](auto&) {}, message::DumpState::kWhole},
      {"one data bit flipped", [](auto& b) { b[b.size() / 2] ^= 0x01; },
       message::DumpState::kDamaged},
      {"the checksum one off", [](auto& b) { b[b.size() - 2] ^= 0x40; },
       message::DumpState::kDamaged},
      {"a count byte changed", [](auto& b) { b[5] ^= 0x01; }, message::DumpState::kDamaged},
      {"a status byte inside", [](auto& b) { b[b.size() / 2] = 0x90; },
       message::DumpState::kNotWhole},
      {"one byte short", [](auto& b) { b.erase(b.end() - 2); }, message::DumpState::kNotWhole},
  };
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<uint8_t> bytes = CountedDump(kind);
      c.make(bytes);
      EXPECT_EQ(message::StateOfDump(bytes, kind), c.state);
      EXPECT_EQ(message::IsWholeDump(bytes, kind), c.state == message::DumpState::kWhole);
    }
  }
  // The checksum covers the data alone: a different channel keeps a dump whole.
  std::vector<uint8_t> moved = CountedDump(Dump::kParameter);
  moved[2] = 0x0F;
  EXPECT_EQ(message::StateOfDump(moved, Dump::kParameter), message::DumpState::kWhole);
}

}  // namespace
}  // namespace rx11
