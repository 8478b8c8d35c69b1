/*
 * Runs MpuReset on a fresh Rig for each of 12 combinations, two model options times three starting
 * states, then proves the link works by passing one byte out and two in.
 */
#include "midi/mpu.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "support/rig.h"

namespace rx11 {
namespace {

using testing::Bytes;
using testing::Rig;

constexpr uint8_t kAck = 0xFE;

// How the interface was left before a reset.
enum class Before { kPowerUp, kUartAfterReset, kUartAfterByte };

const char* Name(Before before) {
  switch (before) {
    case Before::kPowerUp:
      return "power-up";
    case Before::kUartAfterReset:
      return "UART mode, last byte read FE";
    case Before::kUartAfterByte:
      return "UART mode, last byte read 42";
  }
  // Reached only by a value outside the enumerators; with no default label, compilers can warn
  // when a new state lacks a case.
  return "?";
}

void Prepare(Rig& rig, Before before) {
  if (before == Before::kPowerUp) return;
  // This reset enters UART mode, so the one under test is then a second reset.
  MpuReset(rig.pc);
  if (before == Before::kUartAfterByte) {
    rig.instrument.Reply(0x42);
    // ASSERT_EQ returns from the enclosing function, which must therefore return void.
    ASSERT_EQ(MpuReceive(rig.pc), 0x42);
  }
}

TEST(MpuReset, LeavesEveryKnownInterfaceInUartModeWhateverItsState) {
  for (bool ack_in_uart : {false, true}) {
    for (bool empty_gives_ack : {false, true}) {
      for (Before before : {Before::kPowerUp, Before::kUartAfterReset, Before::kUartAfterByte}) {
        SCOPED_TRACE(std::string("ack on reset in UART mode ") + (ack_in_uart ? "yes" : "no") +
                     ", empty read gives FE " + (empty_gives_ack ? "yes" : "no") + ", " +
                     Name(before));
        Rig rig({.ack_reset_in_uart = ack_in_uart, .empty_read_gives_ack = empty_gives_ack});
        Prepare(rig, before);

        MpuReset(rig.pc);

        EXPECT_EQ(rig.mpu.mode(), Mpu401::Mode::kUart);
        // Must come before MpuSend, which adds to the same record.
        EXPECT_TRUE(rig.instrument.sent.empty()) << testing::Hex(rig.instrument.sent);
        MpuSend(rig.pc, 0x90);
        EXPECT_EQ(testing::Hex(rig.instrument.sent), "90");
        // Two different values expose a lost, repeated or swapped byte.
        rig.instrument.Reply(Bytes({0x12, 0x34}));
        EXPECT_EQ(MpuReceive(rig.pc), 0x12);
        EXPECT_EQ(MpuReceive(rig.pc), 0x34);
      }
    }
  }
}

}  // namespace
}  // namespace rx11
