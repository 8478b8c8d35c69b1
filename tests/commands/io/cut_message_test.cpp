// A message cut by a signal or a failure while it goes: a system-exclusive one is ended with F7
// where the device still takes a byte within the limit, and nothing else is sent.

#include "commands/io/cut_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/io/progress.h"
#include "commands/io/transfers.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/program_exit.h"
#include "sim/dump_image.h"
#include "support/exit_of.h"
#include "support/rig.h"

namespace rx11 {
namespace {

using message::Dump;
using testing::Bytes;
using testing::ExitOf;
using testing::Hex;
using testing::Rig;
using namespace std::chrono_literals;

std::vector<uint8_t> Param() {
  return sim::MakeDump(Dump::kParameter, 0,
                       std::vector<uint8_t>(message::DumpDataCount(Dump::kParameter), 0x11));
}

TEST(CutMessage, SendDumpEndsTheSystemExclusiveMessageItBeganWhereTheDeviceTakesTheF7) {
  const std::vector<uint8_t> dump = Param();
  const std::vector<uint8_t> note = Bytes({0x99, 0x24, 0x64});
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    size_t cut_after;   // bytes the device took before it stopped and the signal came
    int status;         // what ends the program
    bool takes_again;   // the device takes a byte again once the program is ending
    bool f7;
  };
  const Case cases[] = {
      {"SIGTERM inside a dump", dump, 100, 143, true, true},
      {"Ctrl-C inside a dump", dump, 1, 130, true, true},
      {"the device failing inside a dump", dump, 100, 74, true, true},
      {"a device that takes nothing more", dump, 100, 143, false, false},
      {"a signal once the F7 went", dump, dump.size(), 143, true, false},
      {"a channel message", note, 2, 130, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    MpuReset(rig.pc);
    Time cut{};
    rig.instrument.on_send = [&](uint8_t) {
      if (rig.instrument.sent.size() != c.cut_after) return;
      rig.instrument.stuck = true;
      rig.waiter.signal = c.status;
      cut = rig.clock.Now();
    };
    rig.waiter.on_park = [&] {
      if (rig.waiter.ending && c.takes_again) rig.instrument.stuck = false;
    };
    NoProgress progress;
    const ProgramExit e = ExitOf([&] { SendDump(rig.pc, rig.waiter, c.message, progress); });
    EXPECT_EQ(e.status(), c.status);
    std::vector<uint8_t> expected(c.message.begin(), c.message.begin() + long(c.cut_after));
    if (c.f7) expected.push_back(0xF7);
    EXPECT_EQ(Hex(rig.instrument.sent), Hex(expected));
    EXPECT_FALSE(rig.waiter.ending) << "the waiter hears signals again";
    if (c.message == dump && c.cut_after < dump.size()) {
      EXPECT_LE(rig.clock.Now() - cut, kMessageEndLimit + 50ms)
          << "the F7 is waited for no longer than its limit";
    }
  }
}

TEST(CutMessage, OnlyABegunSystemExclusiveMessageThatHasNotEndedIsCut) {
  const std::vector<uint8_t> sysex = Bytes({0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7});
  EXPECT_FALSE(CutInsideSysEx(sysex, 0));
  EXPECT_TRUE(CutInsideSysEx(sysex, 1));
  EXPECT_TRUE(CutInsideSysEx(sysex, 6));
  EXPECT_FALSE(CutInsideSysEx(sysex, 7));
  EXPECT_FALSE(CutInsideSysEx(Bytes({0x90, 0x24, 0x64}), 2));
  EXPECT_FALSE(CutInsideSysEx(Bytes({0xF8}), 1));
}

// The F7 goes where the interface takes it in time, whatever the waiter would raise; past the
// limit it does not go at all.
TEST(CutMessage, TheF7WaitsNoLongerThanItsLimit) {
  for (const Duration room_after : {0ms, 60ms, 150ms}) {
    SCOPED_TRACE(room_after.count());
    Rig rig;
    MpuReset(rig.pc);
    rig.instrument.stuck = room_after > 0ms;
    const Time start = rig.clock.Now();
    rig.waiter.signal = 143;
    // Room comes during the park that sleeps past `room_after`, which it then ends.
    rig.waiter.on_park = [&] {
      const Time wakes = rig.waiter.last_wait->until.value_or(rig.clock.Now() + 1ms);
      if (wakes - start >= room_after) rig.instrument.stuck = false;
    };
    const std::vector<uint8_t> begun = Bytes({0xF0, 0x43, 0x10});
    const bool sent = EndCutMessage(rig.pc, rig.waiter, begun, 3);
    EXPECT_EQ(sent, room_after <= kMessageEndLimit);
    EXPECT_EQ(Hex(rig.instrument.sent), sent ? "F7" : "");
    EXPECT_LE(rig.clock.Now() - start, kMessageEndLimit + 50ms);
  }
}

}  // namespace
}  // namespace rx11
