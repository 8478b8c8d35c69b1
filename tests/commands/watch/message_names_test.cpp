/*
 * Feeds raw MIDI bytes to a MessageReader, which calls back for each message as it ends, and
 * checks the bytes and the name that are printed for it. MessageBytes and MessageName give the two
 * halves of a line, and MonitorLine puts the time in front. Drum names come from a parsed setup
 * file and are left out when none is given.
 */
#include "commands/watch/message_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/control/setup_file.h"
#include "rx11/frames.h"

namespace rx11 {
namespace {

// The lines the messages in `bytes` give, without their times: "< 99 24 64  note on ...".
std::vector<std::string> Shown(const std::vector<uint8_t>& bytes,
                               const DrumPlaces& drums = PlacesOf({})) {
  std::vector<std::string> lines;
  // The callback runs inside Take, so the lines are in order of arrival. Nothing is flushed after
  // the last byte: a message still open then gives no line.
  MessageReader reader([&](const ArrivedMessage& m) {
    lines.push_back(MessageBytes(m) + "  " + MessageName(m, drums));
  });
  for (uint8_t b : bytes) reader.Take(b);
  return lines;
}

std::vector<uint8_t> Dump(message::Dump kind) {
  const size_t size = message::DumpSize(kind);
  std::vector<uint8_t> dump(size, 0x00);
  dump[0] = message::kSysExStart;
  dump[1] = message::kYamaha;
  dump[2] = 0x00;
  dump[3] = message::FormatByte(kind);
  const size_t count = message::DumpDataCount(kind);
  // The count goes out as two 7-bit halves, high one first: 8202 data bytes become 40 0A and 188
  // become 01 3C, as the expected lines show.
  dump[4] = static_cast<uint8_t>(count >> 7);
  dump[5] = static_cast<uint8_t>(count & 0x7F);
  // The mask keeps data below 0x80, since a status byte would cut the dump short.
  for (size_t i = message::kDumpDataStart; i < size - 2; ++i) dump[i] = i & 0x7F;
  // Taken from the buffer, so the data have to be filled in first. Without the right checksum the
  // dump would be named as damaged.
  dump[size - 2] = message::NeededChecksum(dump);
  dump[size - 1] = message::kSysExEnd;
  return dump;
}

TEST(MessageNames, EachMessageIsNamedWithItsBytes) {
  // Channels are shown from 1, so a low nibble of 9 is channel 10. Two-byte values arrive low half
  // first: 00 40 is 64 x 128 = 8192, and 00 01 is 128. A note on with velocity 0 is named note
  // off.
  const struct {
    std::vector<uint8_t> bytes;
    const char* line;
  } cases[] = {
      {{0x99, 0x24, 0x64}, "< 99 24 64  note on channel 10 note 36 velocity 100"},
      {{0x89, 0x24, 0x40}, "< 89 24 40  note off channel 10 note 36 velocity 64"},
      {{0x90, 0x3C, 0x00}, "< 90 3C 00  note off channel 1 note 60 velocity 0"},
      {{0xAF, 0x3C, 0x10}, "< AF 3C 10  key pressure channel 16 note 60 pressure 16"},
      {{0xB0, 0x07, 0x64}, "< B0 07 64  control change channel 1 controller 7 value 100"},
      {{0xC2, 0x05}, "< C2 05  program change channel 3 program 5"},
      {{0xD1, 0x7F}, "< D1 7F  channel pressure channel 2 pressure 127"},
      {{0xE0, 0x00, 0x40}, "< E0 00 40  pitch bend channel 1 value 8192"},
      {{0xE0, 0x7F, 0x7F}, "< E0 7F 7F  pitch bend channel 1 value 16383"},
      {{0xF1, 0x23}, "< F1 23  time code quarter frame 35"},
      {{0xF2, 0x10, 0x00}, "< F2 10 00  song position 16"},
      {{0xF2, 0x00, 0x01}, "< F2 00 01  song position 128"},
      {{0xF3, 0x03}, "< F3 03  song select 3"},
      {{0xF6}, "< F6  tune request"},
      {{0xF4}, "< F4  undefined status F4"},
      {{0xFA}, "< FA  start"},
      {{0xFB}, "< FB  continue"},
      {{0xFC}, "< FC  stop"},
      {{0xFF}, "< FF  system reset"},
      {{0xF7}, "< F7  end of exclusive without a start"},
      {{0x24}, "< 24  data byte without a status"},
      {{0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7},
       "< F0 43 10 03 7E 00 F7  system exclusive (7 bytes)"},
      {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, "< F0 7E 7F 06 01 F7  system exclusive (6 bytes)"},
  };
  for (const auto& c : cases) {
    // A new reader for each case, so no running status is left over from the one before; the lone
    // 24 depends on that.
    EXPECT_EQ(Shown(c.bytes), std::vector<std::string>{c.line});
  }
}

TEST(MessageNames, RunningStatusIsShownAsItCrossedTheWireAndNamedByItsStatus) {
  // The pair 24 00 takes its status from the 99 before it, and 03 04 from the B2 that replaced it.
  // The status is not put back into the bytes shown.
  EXPECT_EQ(Shown({0x99, 0x24, 0x64, 0x24, 0x00, 0xB2, 0x01, 0x02, 0x03, 0x04}),
            (std::vector<std::string>{
                "< 99 24 64  note on channel 10 note 36 velocity 100",
                "< 24 00  note off channel 10 note 36 velocity 0",
                "< B2 01 02  control change channel 3 controller 1 value 2",
                "< 03 04  control change channel 3 controller 3 value 4",
            }));
}

TEST(MessageNames, ADumpIsShownAsItsFirstSixBytesAndTellsWholeFromDamaged) {
  std::vector<uint8_t> pattern = Dump(message::Dump::kPatternSong);
  EXPECT_EQ(Shown(pattern),
            std::vector<std::string>{"< F0 43 00 7E 40 0A ...  pattern/song dump (8210 bytes)"});
  const std::vector<uint8_t> param = Dump(message::Dump::kParameter);
  EXPECT_EQ(Shown(param),
            std::vector<std::string>{"< F0 43 00 0B 01 3C ...  parameter dump (196 bytes)"});
  // Flips the low bit of a data byte: the length is still right but the checksum no longer fits,
  // which is "damaged".
  pattern[100] ^= 0x01;
  EXPECT_EQ(Shown(pattern), std::vector<std::string>{
                                "< F0 43 00 7E 40 0A ...  pattern/song dump (8210 bytes), damaged"});
  std::vector<uint8_t> longer = param;
  // Goes in before the F7, so the message still ends properly but is one byte too long. A wrong
  // length is called "not whole", not "damaged".
  longer.insert(longer.end() - 1, 0x00);
  EXPECT_EQ(Shown(longer), std::vector<std::string>{
                               "< F0 43 00 0B 01 3C ...  parameter dump (197 bytes), not whole"});
}

TEST(MessageNames, ADumpCutByAStatusByteIsNotWholeAndWhatCutItFollows) {
  std::vector<uint8_t> bytes = Dump(message::Dump::kParameter);
  // Cuts off the F7 as well, so it is the 99 after it that ends the dump, and that byte then
  // begins a message of its own.
  bytes.resize(100);
  bytes.insert(bytes.end(), {0x99, 0x24, 0x64});
  EXPECT_EQ(Shown(bytes), (std::vector<std::string>{
                              "< F0 43 00 0B 01 3C ...  parameter dump (100 bytes), not whole",
                              "< 99 24 64  note on channel 10 note 36 velocity 100",
                          }));
  // The exclusive message gets no line because it is still open when the bytes run out.
  EXPECT_EQ(Shown({0xF0, 0x01, 0x02, 0xFA}), (std::vector<std::string>{"< FA  start"}))
      << "a real-time byte cuts nothing";
  EXPECT_EQ(Shown({0xF0, 0x01, 0x02, 0xF6}),
            (std::vector<std::string>{"< F0 01 02  system exclusive (3 bytes), not whole",
                                      "< F6  tune request"}));
  // The note on lacks its velocity when F3 arrives, so it is named only as a channel message with
  // its channel.
  EXPECT_EQ(Shown({0x99, 0x24, 0xF3, 0x01}),
            (std::vector<std::string>{"< 99 24  channel message channel 10, not whole",
                                      "< F3 01  song select 1"}));
}

TEST(MessageNames, ALongSystemExclusiveMessageIsShortened) {
  // Built whole, not grown from two bytes: GCC 12 warns of a bound it misreads in an insert.
  std::vector<uint8_t> bytes(23, 0x01);
  // The 7D keeps this from being taken for a dump, so it is the length that shortens it. The
  // 7-byte message above is shown in full.
  bytes.front() = 0xF0;
  bytes[1] = 0x7D;
  bytes.back() = 0xF7;
  EXPECT_EQ(Shown(bytes),
            std::vector<std::string>{"< F0 7D 01 01 01 01 ...  system exclusive (23 bytes)"});
}

TEST(MessageNames, APlacedDrumEndsItsNotesLines) {
  const SetupContents setup = ParseSetup("drum BD1 note 36\ndrum SD1 note 38 # its snare\n");
  ASSERT_EQ(setup.problem, "");
  // The name goes on note on and note off alike. Note 37 has no drum, and 98 is channel 9, where
  // BD1 is not placed, so those lines end without one.
  EXPECT_EQ(Shown({0x99, 0x24, 0x64, 0x89, 0x26, 0x00, 0x99, 0x25, 0x64, 0x98, 0x24, 0x64},
                  PlacesOf(setup.changes)),
            (std::vector<std::string>{
                "< 99 24 64  note on channel 10 note 36 velocity 100 BD1",
                "< 89 26 00  note off channel 10 note 38 velocity 0 SD1",
                "< 99 25 64  note on channel 10 note 37 velocity 100",
                "< 98 24 64  note on channel 9 note 36 velocity 100",
            }));
}

TEST(MessageNames, TheLineBeginsWithTheSecondsSinceTheStart) {
  using std::chrono::milliseconds;
  EXPECT_EQ(MonitorLine(milliseconds(0), "< FA", "start"), "0.000 < FA  start\n");
  EXPECT_EQ(MonitorLine(milliseconds(61'234), "< FC", "stop"), "61.234 < FC  stop\n");
  // The time is cut to milliseconds, not rounded, or this would read 3.000. With no bytes to show,
  // just the two spaces stand between the time and the text.
  EXPECT_EQ(MonitorLine(std::chrono::microseconds(2'999'999), "", "clock stopped"),
            "2.999  clock stopped\n");
}

}  // namespace
}  // namespace rx11
