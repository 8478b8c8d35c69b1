// Messages sent --pause apart: the pause is slept to its deadline however often the sleep is
// woken before it, and none follows the last message.

#include "commands/io/message_sending.h"

#include <gtest/gtest.h>

#include <vector>

#include "mpu_uart/mpu_uart.h"
#include "support/rig.h"

namespace rx11 {
namespace {

using namespace std::chrono_literals;

// A waiter that something wakes every 30 ms (a byte from the instrument, a key), whatever it
// waits for.
class EarlyWaiter final : public Waiter {
 public:
  explicit EarlyWaiter(testing::FakeClock& clock) : clock_(clock) {}
  void Park(const WaitFor&) override {
    ++parks;
    clock_.Advance(30ms);
  }
  unsigned parks = 0;

 private:
  testing::FakeClock& clock_;
};

TEST(SendMessages, SleepsEachPauseToItsDeadlineCountedFromTheMessagesEnd) {
  testing::Rig r;
  std::vector<Time> starts;
  std::vector<Time> ends;
  r.instrument.on_send = [&](uint8_t byte) {
    if (byte == 0xF0) starts.push_back(r.clock.Now());
    if (byte == 0xF7) ends.push_back(r.clock.Now());
  };
  MpuReset(r.pc);
  const std::vector<std::vector<uint8_t>> messages = {{0xF0, 0x43, 0x10, 0x7E, 0xF7},
                                                      {0xF0, 0x43, 0x10, 0x7F, 0xF7},
                                                      {0xF0, 0x43, 0x10, 0x7E, 0xF7}};
  EarlyWaiter waiter(r.clock);
  NoProgress progress;
  SendMessages(r.pc, waiter, messages, 100ms, progress);
  ASSERT_EQ(starts.size(), 3u);
  ASSERT_EQ(ends.size(), 3u);
  for (size_t i = 1; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(starts[i] - ends[i - 1], 100ms);
    EXPECT_LT(starts[i] - ends[i - 1], 130ms);
  }
  EXPECT_EQ(r.clock.Now(), ends.back());
  EXPECT_EQ(waiter.parks, 8u);
}

}  // namespace
}  // namespace rx11
