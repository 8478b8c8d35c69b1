/*
 * These tests queue messages in a MidiPacer whose callback, run on a thread other than the test's,
 * records what comes out or when. The time per byte is a constructor argument, so a test picks a
 * cable fast enough to finish quickly or slow enough to measure. What the callback writes is
 * guarded by a mutex, and is declared before the pacer so that it outlives the deliveries made
 * during destruction.
 */
#include "platform/connection/stack/midi_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace rx11 {
namespace {

using Bytes = std::vector<uint8_t>;

struct Delivered {
  std::mutex mutex;
  std::vector<Bytes> messages;
};

TEST(MidiPacer, DestroyingItDeliversEverythingQueuedInOrder) {
  Delivered delivered;
  {
    MidiPacer pacer(
        [&delivered](std::span<const uint8_t> m, std::optional<Time>) {
          std::lock_guard lock(delivered.mutex);
          delivered.messages.emplace_back(m.begin(), m.end());
        },
        std::chrono::microseconds(1));
    for (uint8_t i = 0; i < 100; ++i) pacer.Queue(Bytes{0x90, i, 0x40});
  }
  ASSERT_EQ(delivered.messages.size(), 100u);
  for (uint8_t i = 0; i < 100; ++i) EXPECT_EQ(delivered.messages[i], (Bytes{0x90, i, 0x40}));
}

TEST(MidiPacer, DrainReturnsOnceEverythingQueuedIsDelivered) {
  Delivered delivered;
  MidiPacer pacer(
      [&delivered](std::span<const uint8_t> m, std::optional<Time>) {
        std::lock_guard lock(delivered.mutex);
        delivered.messages.emplace_back(m.begin(), m.end());
      },
      std::chrono::microseconds(100));
  for (uint8_t i = 0; i < 20; ++i) pacer.Queue(Bytes{0x90, i, 0x40});
  pacer.Drain();
  std::lock_guard lock(delivered.mutex);
  EXPECT_EQ(delivered.messages.size(), 20u);
  EXPECT_EQ(pacer.Backlog(), 0u);
}

// A cable that stood idle carries no more afterwards: the messages of a burst go out each once
// the one before would have left the cable, as they do without the idle spell.
TEST(MidiPacer, AfterAnIdleSpellABurstGoesNoFasterThanTheCable) {
  constexpr auto kPerByte = std::chrono::milliseconds(2);
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> at;
  MidiPacer pacer(
      [&](std::span<const uint8_t>, std::optional<Time>) {
        std::lock_guard lock(mutex);
        at.push_back(std::chrono::steady_clock::now());
      },
      kPerByte);
  pacer.Queue(Bytes{0x90, 0x3C, 0x40});
  pacer.Drain();
  // At 2 ms a byte, 100 ms idle would be worth 50 bytes, enough for the whole 15-byte burst to go
  // at once if idle time were saved up.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (uint8_t i = 0; i < 5; ++i) pacer.Queue(Bytes{0x90, i, 0x40});
  pacer.Drain();
  std::lock_guard lock(mutex);
  ASSERT_EQ(at.size(), 6u);
  // Starts at 2 because the gap before at[1] is the idle spell; each later gap must be at least 3
  // bytes * 2 ms = 6 ms.
  for (size_t i = 2; i < at.size(); ++i) {
    EXPECT_GE(at[i] - at[i - 1], 3 * kPerByte) << "message " << i;
  }
}

TEST(MidiPacer, TheBacklogCountsBytesNotYetDelivered) {
  std::mutex gate;
  std::unique_lock hold(gate);
  Delivered delivered;
  MidiPacer pacer(
      [&](std::span<const uint8_t> m, std::optional<Time>) {
        // Blocks while the test holds the gate, so even a message already handed to the callback
        // still counts: 8210 + 1 = 8211.
        std::lock_guard wait(gate);
        std::lock_guard lock(delivered.mutex);
        delivered.messages.emplace_back(m.begin(), m.end());
      },
      std::chrono::microseconds(0));
  pacer.Queue(Bytes(8210, 0x11));
  pacer.Queue(Bytes{0xF8});
  EXPECT_EQ(pacer.Backlog(), 8211u);
  // Must come before the pacer is destroyed, which delivers what is queued and would otherwise
  // wait on the gate forever.
  hold.unlock();
}

}  // namespace
}  // namespace rx11
