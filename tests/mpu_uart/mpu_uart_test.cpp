#include "mpu_uart/mpu_uart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "support/exit_of.h"
#include "support/rig.h"

namespace rx11 {
namespace {

using std::chrono::milliseconds;
using testing::Bytes;
using testing::ExitOf;
using testing::Hex;
using testing::Rig;

constexpr uint16_t kData = 0x330;
constexpr uint16_t kStatus = 0x331;
constexpr uint8_t kAck = 0xFE;
// How long the program waits for the interface to acknowledge or take a byte.
constexpr Duration kResponseLimit = std::chrono::seconds(2);
const std::string kNotResponding = "rx11: MIDI device scripted is not responding";

// An interface scripted port by port, for what the model never does: it reports busy for its
// first `busy_reads` status reads, ignores its first `resets_ignored` resets (or every reset),
// and acknowledges every other command. Each port access takes a millisecond on the clock. A
// write that no status read showing the interface ready came before (since the last write) is
// noted in `written_unready`: the program may write only once it has seen it not busy.
class ScriptedPorts final : public PortIo {
 public:
  explicit ScriptedPorts(testing::FakeClock& clock) : clock_(clock) {}

  uint8_t In(uint16_t port) override {
    clock_.Advance(milliseconds(1));
    if (port == kStatus) {
      const bool busy = busy_reads > 0;
      if (busy) --busy_reads;
      ready_ = !busy;
      return 0x3F | (busy ? 0x40 : 0) | (data.empty() ? 0x80 : 0);
    }
    if (data.empty()) return 0x00;
    uint8_t byte = data.front();
    data.pop_front();
    return byte;
  }

  void Out(uint16_t port, uint8_t value) override {
    clock_.Advance(milliseconds(1));
    if (!ready_) written_unready = true;
    ready_ = false;
    if (port == kData) {
      sent.push_back(value);
      return;
    }
    commands.push_back(value);
    if (value == 0xFF && (ignore_all_resets || resets_ignored > 0)) {
      if (resets_ignored > 0) --resets_ignored;
      return;
    }
    if (!ignore_all_commands) data.push_back(kAck);
  }

  int busy_reads = 0;
  int resets_ignored = 0;
  bool ignore_all_resets = false;
  bool ignore_all_commands = false;
  std::deque<uint8_t> data;  // what the data port gives, in order
  std::vector<uint8_t> commands;
  std::vector<uint8_t> sent;
  bool written_unready = false;

 private:
  testing::FakeClock& clock_;
  bool ready_ = false;
};

// A Pc whose ports are scripted; the rest comes from a Rig.
struct ScriptedRig {
  Rig rig;
  ScriptedPorts ports{rig.clock};
  Pc pc{rig.console, ports, rig.clock, "scripted", rig.own_files};
};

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
  return "?";
}

void Prepare(Rig& rig, Before before) {
  if (before == Before::kPowerUp) return;
  MpuReset(rig.pc);
  if (before == Before::kUartAfterByte) {
    rig.instrument.Reply(0x42);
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
        EXPECT_TRUE(rig.instrument.sent.empty()) << testing::Hex(rig.instrument.sent);
        MpuSend(rig.pc, 0x90);
        EXPECT_EQ(testing::Hex(rig.instrument.sent), "90");
        rig.instrument.Reply(Bytes({0x12, 0x34}));
        EXPECT_EQ(MpuReceive(rig.pc), 0x12);
        EXPECT_EQ(MpuReceive(rig.pc), 0x34);
      }
    }
  }
}

TEST(MpuReset, ResetsAgainAnInterfaceThatIgnoresTheFirstReset) {
  ScriptedRig s;
  s.ports.resets_ignored = 1;
  MpuReset(s.pc);
  EXPECT_EQ(Hex(s.ports.commands), "FF FF 3F");
  EXPECT_TRUE(s.ports.data.empty());
}

// Every write waits for a status read that shows the interface ready, also the first, on an
// interface that is never busy.
TEST(MpuReset, WritesNothingBeforeTheInterfaceShowsItIsReady) {
  for (int busy_reads : {0, 5}) {
    SCOPED_TRACE(busy_reads);
    ScriptedRig s;
    s.ports.busy_reads = busy_reads;
    MpuReset(s.pc);
    EXPECT_FALSE(s.ports.written_unready);
    EXPECT_EQ(Hex(s.ports.commands), "FF 3F");
  }
}

TEST(MpuCommand, WaitsUntilNotBusyThenReadsUpToTheAcknowledge) {
  ScriptedRig s;
  s.ports.busy_reads = 3;
  s.ports.data = {0x12, 0x34};
  MpuCommand(s.pc, 0x3F);
  EXPECT_FALSE(s.ports.written_unready);
  EXPECT_EQ(Hex(s.ports.commands), "3F");
  EXPECT_TRUE(s.ports.data.empty());
}

TEST(MpuSend, ReadsAndDropsAWaitingByteBeforeSending) {
  Rig rig;
  MpuReset(rig.pc);
  rig.instrument.Reply(0x55);
  MpuSend(rig.pc, 0x90);
  EXPECT_EQ(Hex(rig.instrument.sent), "90");
  rig.instrument.Reply(0x77);
  EXPECT_EQ(MpuReceive(rig.pc), 0x77);
}

TEST(MpuSend, WaitsWhileMidiOutRefusesThenSendsTheByteOnce) {
  Rig rig;
  MpuReset(rig.pc);
  rig.instrument.stuck = true;
  rig.waiter.on_park = [&] {
    if (rig.waiter.parks == 3) rig.instrument.stuck = false;
  };
  MpuSend(rig.pc, 0x90);
  EXPECT_GE(rig.waiter.parks, 3u);
  EXPECT_EQ(Hex(rig.instrument.sent), "90");
}

TEST(MpuSend, DrainsWaitingBytesWhileMidiOutRefuses) {
  Rig rig;
  MpuReset(rig.pc);
  rig.instrument.stuck = true;
  rig.instrument.Reply(Bytes({0x01, 0x02, 0x03}));
  rig.waiter.on_park = [&] { rig.instrument.stuck = false; };
  MpuSend(rig.pc, 0x90);
  rig.instrument.Reply(0x77);
  EXPECT_EQ(MpuReceive(rig.pc), 0x77);
}

// A wait that ends just inside the limit is not given up on, and the next wait has a limit of
// its own.
TEST(MpuSend, EachWaitHasItsOwnLimit) {
  Rig rig;
  MpuReset(rig.pc);
  for (uint8_t byte : {0x90, 0x91}) {
    SCOPED_TRACE("byte " + Hex({byte}));
    rig.instrument.stuck = true;
    Time start = rig.clock.Now();
    rig.waiter.on_park = [&] {
      if (rig.clock.Now() - start >= kResponseLimit - milliseconds(100)) {
        rig.instrument.stuck = false;
      }
    };
    MpuSend(rig.pc, byte);
  }
  EXPECT_EQ(Hex(rig.instrument.sent), "90 91");
}

// Real-time bytes, the acknowledge FE among them, stand between any two bytes of a message; the
// bytes just below them (F7 ends a dump, F0 starts one) are delivered.
TEST(MpuReceive, SkipsEveryRealTimeByteAndDeliversTheRest) {
  Rig rig;
  MpuReset(rig.pc);
  rig.instrument.Reply(Bytes({0xF0, 0xF8, 0x42, 0xF9, 0xFA, 0x00, 0xFB, 0xFC, 0xF6, 0xFD, 0xFE,
                              0xFE, 0x7F, 0xFF, 0xF7, 0xF8}));
  std::vector<uint8_t> got;
  for (int i = 0; i < 6; ++i) got.push_back(static_cast<uint8_t>(MpuReceive(rig.pc)));
  EXPECT_EQ(Hex(got), "F0 42 00 F6 7F F7");
}

TEST(MpuReceive, DeliversAWholeDumpInOrder) {
  Rig rig;
  MpuReset(rig.pc);
  std::vector<uint8_t> dump;
  for (int i = 0; i < 8210; ++i) dump.push_back(static_cast<uint8_t>((i * 31) % 0xF8));
  rig.instrument.Reply(dump);
  std::vector<uint8_t> got;
  for (size_t i = 0; i < dump.size(); ++i) got.push_back(static_cast<uint8_t>(MpuReceive(rig.pc)));
  EXPECT_EQ(got, dump);
}

TEST(MpuReceive, WaitsForAByteThatArrivesLater) {
  Rig rig;
  MpuReset(rig.pc);
  rig.waiter.on_park = [&] {
    if (rig.waiter.parks == 5) rig.instrument.Reply(0x43);
  };
  EXPECT_EQ(MpuReceive(rig.pc), 0x43);
  EXPECT_GE(rig.waiter.parks, 5u);
}

TEST(MpuReceive, GivesMinusOneWhileAKeyWaitsAndLeavesTheKey) {
  for (bool byte_waiting : {false, true}) {
    SCOPED_TRACE(byte_waiting ? "a byte waits too" : "no byte waits");
    Rig rig;
    MpuReset(rig.pc);
    if (byte_waiting) rig.instrument.Reply(0x42);
    rig.keyboard.Type("x");
    EXPECT_EQ(MpuReceive(rig.pc), -1);
    EXPECT_EQ(MpuReceive(rig.pc), -1);
    EXPECT_EQ(rig.keyboard.Pending(), 1u);
    EXPECT_EQ(rig.console.ReadKey(), 'x');
    if (!byte_waiting) rig.instrument.Reply(0x42);
    EXPECT_EQ(MpuReceive(rig.pc), 0x42);
  }
}

// A key ends a capture: the rest of its calls must come back at once, not sleep in the
// interface's idle parking.
TEST(MpuReceive, AfterAKeyTheRestOfACaptureReturnsWithoutWaiting) {
  Rig rig;
  MpuReset(rig.pc);
  rig.instrument.Reply(0x01);
  ASSERT_EQ(MpuReceive(rig.pc), 0x01);
  rig.keyboard.Type("x");
  unsigned parks = rig.waiter.parks;
  Time now = rig.clock.Now();
  for (int i = 0; i < 8209; ++i) ASSERT_EQ(MpuReceive(rig.pc), -1);
  EXPECT_EQ(rig.waiter.parks, parks);
  EXPECT_EQ(rig.clock.Now(), now);
}

TEST(MpuReceive, AKeyPressedWhileWaitingEndsTheWait) {
  Rig rig;
  MpuReset(rig.pc);
  rig.waiter.on_park = [&] { rig.keyboard.Type("q"); };
  EXPECT_EQ(MpuReceive(rig.pc), -1);
  EXPECT_EQ(rig.keyboard.Pending(), 1u);
}

TEST(MpuReceive, WaitsWithoutLimit) {
  Rig rig;
  MpuReset(rig.pc);
  Time start = rig.clock.Now();
  rig.waiter.on_park = [&] {
    if (rig.clock.Now() - start > std::chrono::minutes(10)) rig.instrument.Reply(0x44);
  };
  EXPECT_EQ(MpuReceive(rig.pc), 0x44);
}

// Every byte as it arrived, real-time bytes among them, and nothing once none waits: the
// caller, not the routine, decides how long to wait.
TEST(MpuTakeByte, GivesEveryByteRealTimeTooAndNeverWaits) {
  Rig rig;
  MpuReset(rig.pc);
  const std::vector<uint8_t> bytes = Bytes({0xF0, 0xF8, 0x42, 0xFA, 0xFE, 0xF7, 0xFF});
  rig.instrument.Reply(bytes);
  std::vector<uint8_t> got;
  const unsigned parks = rig.waiter.parks;
  for (int i = 0; i < 100 && got.size() < bytes.size(); ++i) {
    const int16_t byte = MpuTakeByte(rig.pc);
    if (byte != kMpuNothingYet) got.push_back(static_cast<uint8_t>(byte));
  }
  EXPECT_EQ(Hex(got), Hex(bytes));
  EXPECT_EQ(MpuTakeByte(rig.pc), kMpuNothingYet);
  EXPECT_EQ(rig.waiter.parks, parks);
}

// The interface parks a silent receive for a quarter of a second at most, so the time given
// is kept to within that.
TEST(MpuReceiveBy, GivesUpOnceTheTimeHasPassedWithNoByte) {
  Rig rig;
  MpuReset(rig.pc);
  const Time until = rig.clock.Now() + std::chrono::seconds(3);
  EXPECT_EQ(MpuReceiveBy(rig.pc, until), kMpuNothingYet);
  EXPECT_GE(rig.clock.Now(), until);
  EXPECT_LE(rig.clock.Now(), until + std::chrono::milliseconds(250));
}

TEST(MpuReceiveBy, DeliversWhatComesBeforeTheTimeAndGivesWayToAKey) {
  Rig rig;
  MpuReset(rig.pc);
  const Time start = rig.clock.Now();
  rig.waiter.on_park = [&] {
    if (rig.clock.Now() - start > std::chrono::seconds(2)) rig.instrument.Reply({0xF8, 0x45});
  };
  EXPECT_EQ(MpuReceiveBy(rig.pc, start + std::chrono::seconds(3)), 0x45);
  rig.keyboard.Type("q");
  EXPECT_EQ(MpuReceiveBy(rig.pc, start + std::chrono::seconds(3)), kMpuKeyWaiting);
  EXPECT_EQ(MpuReceiveBy(rig.pc, start), kMpuKeyWaiting) << "a key comes first, even late";
}

TEST(MpuRoutines, GiveUpAfterTheResponseLimitWithExitStatus69) {
  struct Case {
    const char* what;
    void (*set_up)(ScriptedPorts&);
    void (*call)(Pc&);
  };
  const Case cases[] = {
      {"reset never acknowledged", [](ScriptedPorts& p) { p.ignore_all_resets = true; },
       [](Pc& pc) { MpuReset(pc); }},
      {"reset: interface busy for ever", [](ScriptedPorts& p) { p.busy_reads = 1 << 30; },
       [](Pc& pc) { MpuReset(pc); }},
      {"UART command never acknowledged", [](ScriptedPorts& p) { p.ignore_all_commands = true; },
       [](Pc& pc) { MpuCommand(pc, 0x3F); }},
      {"command: interface busy for ever", [](ScriptedPorts& p) { p.busy_reads = 1 << 30; },
       [](Pc& pc) { MpuCommand(pc, 0x3F); }},
      {"send: interface busy for ever", [](ScriptedPorts& p) { p.busy_reads = 1 << 30; },
       [](Pc& pc) { MpuSend(pc, 0x90); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRig s;
    c.set_up(s.ports);
    Time start = s.rig.clock.Now();
    ProgramExit e = ExitOf([&] { c.call(s.pc); });
    EXPECT_EQ(e.status(), 69);
    EXPECT_EQ(e.what(), kNotResponding);
    Duration waited = s.rig.clock.Now() - start;
    EXPECT_GE(waited, kResponseLimit);
    EXPECT_LT(waited, kResponseLimit + milliseconds(100));
    EXPECT_TRUE(s.ports.sent.empty());
  }
}

TEST(MpuRoutines, AStuckMidiOutEndsTheProgramWithExitStatus69) {
  struct Case {
    const char* what;
    bool reset_first;
    void (*call)(Pc&);
  };
  const Case cases[] = {
      {"send", true, [](Pc& pc) { MpuSend(pc, 0x90); }},
      {"reset at start-up", false, [](Pc& pc) { MpuReset(pc); }},
      {"reset before a capture", true, [](Pc& pc) { MpuReset(pc); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    if (c.reset_first) MpuReset(rig.pc);
    rig.instrument.stuck = true;
    ProgramExit e = ExitOf([&] { c.call(rig.pc); });
    EXPECT_EQ(e.status(), 69);
    EXPECT_EQ(e.what(), kNotResponding);
    EXPECT_TRUE(rig.instrument.sent.empty());
  }
}

// A connection that always has input, as /dev/zero or a stuck interface does; MIDI OUT takes
// every byte. A program that drains it in a loop of its own fails the test instead of hanging.
// Given a clock, each read of it takes a millisecond.
class EndlessInput final : public MidiConnection {
 public:
  explicit EndlessInput(uint8_t byte = 0x00, testing::FakeClock* clock = nullptr)
      : byte_(byte), clock_(clock) {}

  const std::string& Name() const override { return name_; }
  size_t Receive(uint8_t* buffer, size_t capacity) override {
    if (!flowing) return 0;
    delivered_ += capacity;
    if (delivered_ > (64u << 20)) throw testing::ScriptExhausted("drained 64 MiB in one go");
    if (clock_) clock_->Advance(milliseconds(1));
    std::fill_n(buffer, capacity, byte_);
    return capacity;
  }
  bool CanSend() override { return true; }
  void Send(uint8_t) override {}

  bool flowing = true;  // false: nothing arrives for now

 private:
  std::string name_ = "endless";
  uint8_t byte_;
  testing::FakeClock* clock_;
  size_t delivered_ = 0;
};

// Each reset drops what arrived before it; input that never ends keeps the interface busy, so
// the reset is given up on at the limit, in parks of the waiter, where signals and keys are
// seen, and Ctrl-C ends it meanwhile.
TEST(MpuReset, InputWithoutEndIsNotRespondingAndCtrlCEndsItMeanwhile) {
  for (bool break_pressed : {false, true}) {
    SCOPED_TRACE(break_pressed ? "Ctrl-C" : "no key");
    Rig rig;
    EndlessInput endless;
    Mpu401 mpu(endless, rig.clock, rig.waiter);
    Pc pc{rig.console, mpu, rig.clock, "endless", rig.own_files};
    if (break_pressed) {
      rig.waiter.on_park = [&] {
        if (rig.waiter.parks == 3) rig.keyboard.Break();
      };
    }
    const Time start = rig.clock.Now();
    ProgramExit e = ExitOf([&] { MpuReset(pc); });
    if (break_pressed) {
      EXPECT_EQ(e.status(), 255);
      EXPECT_EQ(rig.waiter.parks, 3u);
    } else {
      EXPECT_EQ(e.status(), 69);
      EXPECT_EQ(e.what(), std::string("rx11: MIDI device endless is not responding"));
      EXPECT_GE(rig.clock.Now() - start, std::chrono::seconds(2));
      EXPECT_GT(rig.waiter.parks, 3u);
    }
  }
}

// A stuck interface or a clock that fills MIDI IN faster than it is read: the interface never
// has nothing, yet no byte is delivered, and the time still ends the wait.
TEST(MpuReceiveBy, RealTimeBytesWithoutEndDoNotHoldOffTheTime) {
  Rig rig;
  EndlessInput endless(0xF8, &rig.clock);
  Mpu401 mpu(endless, rig.clock, rig.waiter);
  Pc pc{rig.console, mpu, rig.clock, "endless", rig.own_files};
  endless.flowing = false;
  MpuReset(pc);
  endless.flowing = true;
  const Time until = rig.clock.Now() + std::chrono::seconds(3);
  EXPECT_EQ(MpuReceiveBy(pc, until), kMpuNothingYet);
  EXPECT_GE(rig.clock.Now(), until);
}

TEST(MpuRoutines, CtrlCEndsEveryWait) {
  struct Case {
    const char* what;
    void (*call)(Pc&);
  };
  const Case cases[] = {
      {"reset", [](Pc& pc) { MpuReset(pc); }},
      {"command", [](Pc& pc) { MpuCommand(pc, 0x3F); }},
      {"send", [](Pc& pc) { MpuSend(pc, 0x90); }},
      {"receive", [](Pc& pc) { (void)MpuReceive(pc); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    MpuReset(rig.pc);
    rig.instrument.stuck = true;
    rig.waiter.on_park = [&] { rig.keyboard.Break(); };
    ProgramExit e = ExitOf([&] { c.call(rig.pc); });
    EXPECT_EQ(e.status(), 255);
  }
}

}  // namespace
}  // namespace rx11
