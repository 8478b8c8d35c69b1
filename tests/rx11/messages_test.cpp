/*
 * Checks the bytes of the outgoing messages, the dump lengths and the rewriting of a stored device
 * byte. The builders are compared as hex text without any device; SendTest then resets the
 * interface and checks that the send functions deliver the same kind of bytes, in call order, to
 * the instrument of the rig.
 */
#include "rx11/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mpu_uart/mpu_uart.h"
#include "support/rig.h"

namespace rx11 {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Rig;

// Hex wants a vector, so the span is copied. A temporary frame passed in lives until the whole
// call expression ends.
std::string HexOf(std::span<const uint8_t> frame) {
  return Hex(std::vector<uint8_t>(frame.begin(), frame.end()));
}

TEST(ParameterChange, FramesTheParameterAndValueOnTheChannel) {
  struct Case {
    uint8_t channel, parameter, value;
    std::string bytes;
  };
  // The device byte is 10h plus the channel: 15 gives 1F, and F0 gives 100h, which is cut to 00.
  const Case cases[] = {
      {0, 0x02, 0x09, "F0 43 10 03 02 09 F7"},
      {15, 0x7F, 0x3F, "F0 43 1F 03 7F 3F F7"},
      {2, 0x73, 0x00, "F0 43 12 03 73 00 F7"},
      // Message bytes are computed modulo 256.
      {0xF0, 0x40, 0x08, "F0 43 00 03 40 08 F7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(HexOf(message::ParameterChange(c.channel, c.parameter, c.value)), c.bytes);
  }
}

TEST(DumpRequest, AsksForEitherDumpOnTheChannel) {
  EXPECT_EQ(HexOf(message::DumpRequest(0, message::Dump::kPatternSong)), "F0 43 20 7E F7");
  EXPECT_EQ(HexOf(message::DumpRequest(2, message::Dump::kParameter)), "F0 43 22 0B F7");
  EXPECT_EQ(HexOf(message::DumpRequest(15, message::Dump::kParameter)), "F0 43 2F 0B F7");
  EXPECT_EQ(HexOf(message::DumpRequest(0xE0, message::Dump::kPatternSong)), "F0 43 00 7E F7");
}

TEST(DumpSize, IsTheLengthTheInstrumentAnswersWith) {
  // Eight bytes more than the data: four before the count, two of count, the checksum and the F7.
  // So 8202 becomes 8210 and 188 becomes 196.
  EXPECT_EQ(message::DumpSize(message::Dump::kPatternSong), 8210u);
  EXPECT_EQ(message::DumpSize(message::Dump::kParameter), 196u);
}

TEST(ReaddressedDeviceByte, SetsTheChannelAndKeepsTheMessageKind) {
  struct Case {
    uint8_t stored, channel, expected;
  };
  // The high half of the byte stays and the low half is replaced. Adding instead would turn 05 on
  // channel 2 into 07, and 0F on 15 into 1E.
  const Case cases[] = {
      {0x00, 2, 0x02},   // captured on channel 1
      {0x05, 2, 0x02},   // captured on channel 6: replaced, not raised
      {0x0F, 15, 0x0F},  // no carry into the kind
      {0x20, 3, 0x23},  {0x7E, 0, 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " on " + std::to_string(c.channel));
    EXPECT_EQ(message::ReaddressedDeviceByte(c.stored, c.channel), c.expected);
  }
}

class SendTest : public ::testing::Test {
 protected:
  void SetUp() override { MpuReset(r.pc); }
  Rig r;
};

TEST_F(SendTest, SysExBreakGoesOutOnTheChannel) {
  SendSysExBreak(r.pc, 0);
  SendSysExBreak(r.pc, 15);
  EXPECT_EQ(Hex(r.instrument.sent), "F0 43 10 03 7E 00 F7 F0 43 1F 03 7E 00 F7");
}

TEST_F(SendTest, ParameterChangeAndBytesGoOutInOrder) {
  SendParameterChange(r.pc, 4, 0x1F, 0x24);
  // These bytes go out as given, with no frame put around them.
  SendBytes(r.pc, Bytes({0xF3, 0x07}));
  EXPECT_EQ(Hex(r.instrument.sent), "F0 43 14 03 1F 24 F7 F3 07");
}

}  // namespace
}  // namespace rx11
