#include "commands/io/dump_start.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/fakes.h"

namespace rx11 {
namespace {

using message::Dump;
using testing::Bytes;

// What Feed says at the last of `bytes`, and that it said nothing before.
std::optional<Dump> FoundAtEnd(const std::vector<uint8_t>& bytes, DumpStart& start) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    EXPECT_FALSE(start.Feed(bytes[i])) << "at byte " << i;
  }
  return start.Feed(bytes.back());
}

TEST(DumpStart, TellsEachKindByItsFirstFourBytes) {
  const struct {
    std::vector<uint8_t> bytes;
    std::optional<Dump> found;
  } cases[] = {
      {Bytes({0xF0, 0x43, 0x00, 0x7E}), Dump::kPatternSong},
      {Bytes({0xF0, 0x43, 0x0F, 0x0B}), Dump::kParameter},
      {Bytes({0x99, 0x24, 0x64, 0xF0, 0x43, 0x04, 0x0B}), Dump::kParameter},
      // A request, a parameter change and another maker's message are no dumps.
      {Bytes({0xF0, 0x43, 0x20, 0x0B}), std::nullopt},
      {Bytes({0xF0, 0x43, 0x10, 0x03}), std::nullopt},
      {Bytes({0xF0, 0x41, 0x00, 0x0B}), std::nullopt},
      // The same bytes without their F0, or with a status byte among them.
      {Bytes({0x43, 0x00, 0x0B}), std::nullopt},
      {Bytes({0xF0, 0x43, 0x99, 0x00, 0x0B}), std::nullopt},
      // A message cut short by an F0 lets the new one begin there.
      {Bytes({0xF0, 0x43, 0x00, 0xF0, 0x43, 0x02, 0x7E}), Dump::kPatternSong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Hex(c.bytes));
    DumpStart start;
    EXPECT_EQ(FoundAtEnd(c.bytes, start), c.found);
    if (c.found) {
      const std::vector<uint8_t> tail(c.bytes.end() - DumpStart::kLength, c.bytes.end());
      EXPECT_EQ(std::vector<uint8_t>(start.bytes().begin(), start.bytes().end()), tail);
    }
  }
}

// The data of one dump never holds the beginning of another, so one start is found a dump.
TEST(DumpStart, FindsTheNextDumpAfterOne) {
  DumpStart start;
  EXPECT_EQ(FoundAtEnd(Bytes({0xF0, 0x43, 0x01, 0x0B}), start), Dump::kParameter);
  EXPECT_FALSE(FoundAtEnd(Bytes({0x43, 0x01, 0x0B, 0x01, 0x3C, 0xF7}), start));
  EXPECT_EQ(FoundAtEnd(Bytes({0xF0, 0x43, 0x01, 0x7E}), start), Dump::kPatternSong);
}

}  // namespace
}  // namespace rx11
