/*
 * Checks the queue that carries received MIDI from another thread to the program's poll loop. Push
 * and PushRealTime put messages in, Take drains them as a plain byte stream, and Fd() must be
 * readable as long as bytes, a failure or an alarm wait. Tests that concern both ways in run once
 * per entry of kLanes.
 */
#include "platform/connection/stack/midi_inbox.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace rx11 {
namespace {

using Bytes = std::vector<uint8_t>;

bool Readable(const MidiInbox& inbox) {
  // A timeout of 0 makes this a look at the present state, with no waiting.
  pollfd fd{inbox.Fd(), POLLIN, 0};
  return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN);
}

Bytes TakeAll(MidiInbox& inbox, size_t chunk) {
  Bytes all;
  std::vector<uint8_t> buffer(chunk);
  // Take returning 0 means empty and ends the loop, so chunk must be at least 1.
  while (size_t n = inbox.Take(buffer.data(), buffer.size())) {
    all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return all;
}

TEST(MidiInbox, MessagesBecomeBytesInTheOrderTheyCame) {
  MidiInbox inbox("jack:test");
  inbox.Push(Bytes{0xF0, 0x43, 0x00, 0x7E});
  inbox.Push(Bytes{0xF8});
  inbox.Push(Bytes{0x40, 0xF7});
  // Chunks of 3 cut across the messages, whose bounds are not kept: seven bytes come out as one
  // stream.
  EXPECT_EQ(TakeAll(inbox, 3), (Bytes{0xF0, 0x43, 0x00, 0x7E, 0xF8, 0x40, 0xF7}));
}

TEST(MidiInbox, ItsDescriptorIsReadableWhileBytesWait) {
  MidiInbox inbox("jack:test");
  EXPECT_FALSE(Readable(inbox));
  inbox.Push(Bytes{0x90, 0x3C, 0x40});
  EXPECT_TRUE(Readable(inbox));
  std::array<uint8_t, 2> part;
  ASSERT_EQ(inbox.Take(part.data(), part.size()), 2u);
  EXPECT_TRUE(Readable(inbox)) << "one byte still waits";
  ASSERT_EQ(inbox.Take(part.data(), part.size()), 1u);
  // The Take that removes the last byte also clears the descriptor; no extra call that returns 0
  // is needed.
  EXPECT_FALSE(Readable(inbox));
  EXPECT_EQ(inbox.Take(part.data(), part.size()), 0u);
}

TEST(MidiInbox, AFailureStaysReadableAndTheFirstOneIsKept) {
  MidiInbox inbox("jack:test");
  inbox.RecordFailure("the JACK server stopped: gone");
  inbox.RecordFailure("later");
  std::array<uint8_t, 4> buffer;
  EXPECT_EQ(inbox.Take(buffer.data(), buffer.size()), 0u);
  // There is no byte to take, yet the descriptor stays readable, so a poll loop wakes up and can
  // find the failure.
  EXPECT_TRUE(Readable(inbox));
  EXPECT_EQ(inbox.Failure(), "the JACK server stopped: gone");
}

TEST(MidiInbox, TheRealTimeLaneKeepsOrderAndWakesThePoll) {
  MidiInbox inbox("jack:test");
  inbox.PushRealTime(Bytes{0xF0, 0x43, 0x00});
  inbox.PushRealTime(Bytes{0x7E, 0xF7});
  EXPECT_TRUE(Readable(inbox));
  std::array<uint8_t, 4> part;
  // One Take spans both pushes: four bytes from the first and second, then the F7 left over.
  ASSERT_EQ(inbox.Take(part.data(), part.size()), 4u);
  EXPECT_EQ(Bytes(part.begin(), part.end()), (Bytes{0xF0, 0x43, 0x00, 0x7E}));
  EXPECT_TRUE(Readable(inbox)) << "one byte still waits";
  ASSERT_EQ(inbox.Take(part.data(), part.size()), 1u);
  EXPECT_EQ(part[0], 0xF7);
  EXPECT_FALSE(Readable(inbox));
  EXPECT_EQ(inbox.Take(part.data(), part.size()), 0u);
}

using Push = std::function<void(MidiInbox&, const Bytes&)>;

const struct Lane {
  const char* name;
  Push push;
} kLanes[] = {
    {"Push", [](MidiInbox& inbox, const Bytes& m) { inbox.Push(m); }},
    {"PushRealTime", [](MidiInbox& inbox, const Bytes& m) { inbox.PushRealTime(m); }},
};

// A clock nobody reads, at a menu: 64 KiB of it and more, in messages of one byte, a run of
// 1000 longer than the room, and after it a message that must come through whole.
TEST(MidiInbox, BeyondItsRoomEachLaneDropsTheOldestBytes) {
  constexpr size_t kRoom = 64 * 1024;
  for (const Lane& lane : kLanes) {
    SCOPED_TRACE(lane.name);
    MidiInbox inbox("jack:test");
    Bytes sent;
    // Keeps a copy of everything pushed, so the expected content is simply the last kRoom bytes of
    // sent.
    auto push = [&](const Bytes& m) {
      lane.push(inbox, m);
      sent.insert(sent.end(), m.begin(), m.end());
    };
    // The pattern repeats every 127 bytes, which does not divide the room of 65536, so keeping the
    // wrong stretch would show.
    for (size_t i = 0; i < kRoom + 5000; ++i) push(Bytes{static_cast<uint8_t>(i % 0x7F)});
    EXPECT_EQ(TakeAll(inbox, 1000), Bytes(sent.end() - kRoom, sent.end()));
    sent.clear();
    Bytes run(kRoom + 1000);
    for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<uint8_t>((i * 7) % 0x7F);
    push(run);
    push(Bytes{0xF0, 0x43, 0x00, 0x0B, 0xF7});
    // The run is 66536 bytes and the message 5, so the oldest 1005 must go: 65531 bytes of the run
    // remain, followed by the whole message.
    EXPECT_EQ(TakeAll(inbox, 256), Bytes(sent.end() - kRoom, sent.end()));
    EXPECT_FALSE(Readable(inbox));
  }
}

TEST(MidiInbox, AnAlarmKeepsTheDescriptorReadable) {
  MidiInbox inbox("jack:test");
  inbox.PushRealTime(Bytes{0xF8});
  inbox.RaiseAlarm();
  EXPECT_EQ(TakeAll(inbox, 4), Bytes{0xF8});
  EXPECT_TRUE(Readable(inbox));
  EXPECT_EQ(inbox.Failure(), std::nullopt) << "the alarm's cause is the caller's to give";
}

// Another thread pushes while the program's thread takes, so that a wake-up lost between the
// last byte taken and the eventfd being cleared stalls the poll.
TEST(MidiInbox, BytesFromAnotherThreadAllArriveInOrder) {
  // Two bytes each make 10000 in all, below the 64 KiB room, so no drop can be mistaken for a
  // loss.
  constexpr int kMessages = 5000;
  for (const Lane& lane : kLanes) {
    SCOPED_TRACE(lane.name);
    MidiInbox inbox("jack:test");
    std::thread stack([&inbox, &lane] {
      for (int i = 0; i < kMessages; ++i) {
        lane.push(inbox,
                  Bytes{static_cast<uint8_t>(i & 0x7F), static_cast<uint8_t>((i >> 7) & 0x7F)});
      }
    });
    Bytes got;
    // An odd size, so that a Take can end between the two bytes of a message.
    std::array<uint8_t, 7> buffer;
    while (got.size() < 2 * kMessages) {
      pollfd fd{inbox.Fd(), POLLIN, 0};
      // The limit of 10 seconds turns a lost wake-up into a failure instead of a hang.
      ASSERT_EQ(poll(&fd, 1, 10000), 1) << "no wake-up after " << got.size() << " bytes";
      while (size_t n = inbox.Take(buffer.data(), buffer.size())) {
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      }
    }
    stack.join();
    for (int i = 0; i < kMessages; ++i) {
      ASSERT_EQ(got[2 * i], i & 0x7F) << i;
      ASSERT_EQ(got[2 * i + 1], (i >> 7) & 0x7F) << i;
    }
    EXPECT_EQ(inbox.Take(buffer.data(), buffer.size()), 0u);
    EXPECT_FALSE(Readable(inbox)) << "a wake-up with nothing behind it stays readable";
  }
}

}  // namespace
}  // namespace rx11
