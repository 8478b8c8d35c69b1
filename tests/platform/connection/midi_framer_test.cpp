/*
 * Feeds byte streams to a MidiFramer one byte at a time and compares the messages its callback
 * receives, in order, as hex text. Frame() drives both tables of cases, with or without a final
 * Flush, so a row is just a stream and its expected messages. The last test sets up its own
 * framer, because it compares part sizes and raw bytes of messages too long to list.
 */
#include "platform/connection/midi_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"

namespace rx11 {
namespace {

using testing::Bytes;
using testing::Hex;

struct Case {
  const char* name;
  std::vector<uint8_t> stream;
  std::vector<std::string> messages;  // in the order the framer hands them over
};

std::vector<std::string> Frame(const std::vector<uint8_t>& stream, bool flush) {
  std::vector<std::string> got;
  // The bytes become text inside the callback, so nothing here holds on to the span after it
  // returns.
  MidiFramer framer([&](std::span<const uint8_t> m) { got.push_back(Hex({m.begin(), m.end()})); });
  for (uint8_t b : stream) framer.Feed(b);
  if (flush) framer.Flush();
  return got;
}

TEST(MidiFramer, CutsAStreamIntoWholeMessages) {
  const std::vector<Case> cases = {
      {"system exclusive",
       Bytes({0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7}),
       {"F0 43 10 03 7E 00 F7"}},
      {"real time inside system exclusive comes first",
       Bytes({0xF0, 0x43, 0xF8, 0x10, 0xFE, 0xF7}),
       {"F8", "FE", "F0 43 10 F7"}},
      {"system exclusive cut short by a channel message",
       Bytes({0xF0, 0x43, 0x10, 0x90, 0x3C, 0x7F}),
       {"F0 43 10", "90 3C 7F"}},
      {"system exclusive cut short by another",
       Bytes({0xF0, 0x43, 0xF0, 0x43, 0x20, 0x0B, 0xF7}),
       {"F0 43", "F0 43 20 0B F7"}},
      {"running status",
       Bytes({0x90, 0x3C, 0x7F, 0x3E, 0x7F, 0x3C, 0x00}),
       {"90 3C 7F", "3E 7F", "3C 00"}},
      {"running status of one data byte", Bytes({0xC9, 0x05, 0x06, 0x07}), {"C9 05", "06", "07"}},
      {"real time inside a channel message",
       Bytes({0x90, 0xF8, 0x3C, 0xFA, 0x7F}),
       {"F8", "FA", "90 3C 7F"}},
      {"data with no status, one message per run",
       Bytes({0x3C, 0x7F, 0x01, 0xF3, 0x05, 0x02, 0x03, 0xFC}),
       {"3C 7F 01", "F3 05", "FC"}},
      {"system common ends running status",
       Bytes({0x90, 0x3C, 0x7F, 0xF3, 0x05, 0x3C, 0x7F, 0xF6}),
       {"90 3C 7F", "F3 05", "3C 7F", "F6"}},
      {"system exclusive ends running status",
       Bytes({0xB0, 0x07, 0x64, 0xF0, 0x43, 0xF7, 0x07, 0x64, 0xF8}),
       {"B0 07 64", "F0 43 F7", "F8"}},
      {"song position takes two data bytes", Bytes({0xF2, 0x01, 0x02, 0xF2, 0x03}), {"F2 01 02"}},
      {"an end of exclusive on its own", Bytes({0xF7, 0xF8}), {"F7", "F8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a flush, a pending tail stays out of the result: F2 01 02 F2 03 gives F2 01 02
    // alone, and the 07 64 after an F7 is still held when F8 goes out ahead of it.
    EXPECT_EQ(Frame(c.stream, false), c.messages);
  }
}

TEST(MidiFramer, FlushHandsOverWhatIsPendingAsItStands) {
  const std::vector<Case> cases = {
      {"an incomplete system exclusive", Bytes({0xF0, 0x43, 0x10}), {"F0 43 10"}},
      {"an incomplete channel message", Bytes({0x90, 0x3C}), {"90 3C"}},
      {"a run of data bytes", Bytes({0x01, 0x02}), {"01 02"}},
      {"half a message under running status", Bytes({0x90, 0x3C, 0x7F, 0x3E}), {"90 3C 7F", "3E"}},
      {"nothing", Bytes({0x90, 0x3C, 0x7F}), {"90 3C 7F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A flush with nothing pending must not add an empty message: 90 3C 7F is already out when
    // Flush runs, so one entry is expected.
    EXPECT_EQ(Frame(c.stream, true), c.messages);
  }
}

// A peer that opens a system-exclusive message and never ends it, or sends data bytes without
// a status, for longer than any instrument's message.
TEST(MidiFramer, AMessageWithoutEndIsHandedOverInParts) {
  constexpr size_t kPart = 64 * 1024;
  for (bool sysex : {true, false}) {
    SCOPED_TRACE(sysex ? "system exclusive" : "data bytes alone");
    std::vector<size_t> sizes;
    std::vector<uint8_t> got;
    MidiFramer framer([&](std::span<const uint8_t> m) {
      sizes.push_back(m.size());
      got.insert(got.end(), m.begin(), m.end());
    });
    std::vector<uint8_t> stream;
    if (sysex) stream.push_back(0xF0);
    // Counting starts after the F0 if there is one, so both streams reach 2 * 65536 + 10 bytes
    // here. The modulus keeps the filler within 0x00 to 0x7E, clear of status bytes.
    for (size_t i = stream.size(); i < 2 * kPart + 10; ++i) {
      stream.push_back(static_cast<uint8_t>(i % 0x7F));
    }
    if (sysex) stream.push_back(0xF7);
    for (uint8_t b : stream) framer.Feed(b);
    // Data bytes alone have no end, so it takes this status byte to push out their last 10. For
    // system exclusive the F7 has already closed a last part of 11.
    framer.Feed(0xF6);
    const size_t last = sysex ? 11 : 10;
    EXPECT_EQ(sizes, (std::vector<size_t>{kPart, kPart, last, 1}));
    stream.push_back(0xF6);
    // Sizes alone would miss a byte lost or doubled at a cut, so the joined parts must equal the
    // input.
    EXPECT_TRUE(got == stream);
  }
}

}  // namespace
}  // namespace rx11
