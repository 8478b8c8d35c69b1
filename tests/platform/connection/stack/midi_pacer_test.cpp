#include "platform/connection/stack/midi_pacer.h"

#include <gtest/gtest.h>

#include <mutex>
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
        [&delivered](std::span<const uint8_t> m) {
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
      [&delivered](std::span<const uint8_t> m) {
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

TEST(MidiPacer, TheBacklogCountsBytesNotYetDelivered) {
  std::mutex gate;
  std::unique_lock hold(gate);
  Delivered delivered;
  MidiPacer pacer(
      [&](std::span<const uint8_t> m) {
        std::lock_guard wait(gate);
        std::lock_guard lock(delivered.mutex);
        delivered.messages.emplace_back(m.begin(), m.end());
      },
      std::chrono::microseconds(0));
  pacer.Queue(Bytes(8210, 0x11));
  pacer.Queue(Bytes{0xF8});
  EXPECT_EQ(pacer.Backlog(), 8211u);
  hold.unlock();
}

}  // namespace
}  // namespace rx11
