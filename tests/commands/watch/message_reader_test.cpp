/*
 * Checks how a stream of MIDI bytes is split into messages. Read() feeds a MessageReader byte by
 * byte, and the callback turns each message into one text line, so a test compares a byte list
 * with a line list. The lines stand in the order of the callbacks, which matters where real-time
 * bytes overtake an unfinished message.
 */
#include "commands/watch/message_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/connection/midi_log.h"

namespace rx11 {
namespace {

// Each message as "STATUS: BYTES" ("99: 99 24 64"), with "cut" for one another status cut,
// and the length where it is more than the bytes kept.
std::vector<std::string> Read(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> seen;
  MessageReader reader([&](const ArrivedMessage& m) {
    // MidiLogLine ends its text with one more character, which pop_back drops both times. The
    // status is logged on its own because the bytes lack it under running status.
    std::string text = MidiLogLine("", std::vector<uint8_t>{m.status});
    text.pop_back();
    text += ": " + MidiLogLine("", m.bytes);
    text.pop_back();
    if (m.cut) text += " cut";
    if (m.length != m.bytes.size()) text += " of " + std::to_string(m.length);
    seen.push_back(text);
  });
  for (uint8_t b : bytes) reader.Take(b);
  return seen;
}

using Lines = std::vector<std::string>;

TEST(MessageReader, ChannelMessagesTakeTheirDataAndRunningStatusKeepsTheStatus) {
  EXPECT_EQ(Read({0x99, 0x24, 0x64, 0x24, 0x00, 0x26, 0x50}),
            (Lines{"99: 99 24 64", "99: 24 00", "99: 26 50"}));
  // C3 and D0 take one data byte, so 06 is already a whole message under C3; E1 takes two.
  EXPECT_EQ(Read({0xC3, 0x05, 0x06, 0xD0, 0x40, 0xE1, 0x00, 0x40}),
            (Lines{"C3: C3 05", "C3: 06", "D0: D0 40", "E1: E1 00 40"}));
}

TEST(MessageReader, SystemCommonEndsRunningStatusAndDataWithoutStatusComesAlone) {
  // F3 ends the running status of 90, so the 24 and 64 after its data byte come as two messages
  // with status 00 and not as a note.
  EXPECT_EQ(Read({0x24, 0x90, 0x24, 0x64, 0xF3, 0x03, 0x24, 0x64, 0xF6, 0xF2, 0x10, 0x00}),
            (Lines{"00: 24", "90: 90 24 64", "F3: F3 03", "00: 24", "00: 64", "F6: F6",
                   "F2: F2 10 00"}));
}

TEST(MessageReader, RealTimeBytesComeAtOnceAndWhatTheyInterruptedGoesOn) {
  EXPECT_EQ(Read({0x99, 0xF8, 0x24, 0xFA, 0x64, 0x24, 0xFE, 0x00}),
            (Lines{"F8: F8", "FA: FA", "99: 99 24 64", "FE: FE", "99: 24 00"}));
  EXPECT_EQ(Read({0xF0, 0x43, 0xF8, 0x00, 0x0B, 0xFC, 0xF7}),
            (Lines{"F8: F8", "FC: FC", "F0: F0 43 00 0B F7"}));
}

TEST(MessageReader, AStatusByteCutsWhatIsNotComplete) {
  EXPECT_EQ(Read({0xF0, 0x43, 0x00, 0x7E, 0x99, 0x24, 0x64}),
            (Lines{"F0: F0 43 00 7E cut", "99: 99 24 64"}));
  EXPECT_EQ(Read({0xF0, 0x01, 0xF0, 0x02, 0xF7}), (Lines{"F0: F0 01 cut", "F0: F0 02 F7"}));
  EXPECT_EQ(Read({0x99, 0x24, 0xF6}), (Lines{"99: 99 24 cut", "F6: F6"}));
  EXPECT_EQ(Read({0xF7}), (Lines{"F7: F7"})) << "an end without a start";
}

TEST(MessageReader, ALongMessageIsCountedBeyondWhatIsKept) {
  std::vector<uint8_t> bytes = {0xF0};
  // With the start and end bytes the length must come to kKeptBytes + 12, while the kept bytes
  // stop at the limit.
  bytes.insert(bytes.end(), MessageReader::kKeptBytes + 10, 0x11);
  bytes.push_back(0xF7);
  size_t length = 0, kept = 0;
  MessageReader reader([&](const ArrivedMessage& m) {
    length = m.length;
    kept = m.bytes.size();
  });
  for (uint8_t b : bytes) reader.Take(b);
  EXPECT_EQ(length, bytes.size());
  EXPECT_EQ(kept, MessageReader::kKeptBytes);
}

}  // namespace
}  // namespace rx11
