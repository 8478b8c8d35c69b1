#include "platform/mpu401/mpu401.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/fakes.h"

namespace rx11 {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using testing::Bytes;
using testing::Hex;

constexpr uint16_t kData = 0x330;
constexpr uint16_t kStatus = 0x331;
constexpr uint8_t kReset = 0xFF;
constexpr uint8_t kUart = 0x3F;
constexpr uint8_t kAck = 0xFE;
constexpr uint8_t kBusy = 0x40;
constexpr uint8_t kEmpty = 0x80;

// An interface in front of a scripted instrument, on a fake clock.
struct Board {
  explicit Board(Mpu401::Variant variant = {}) : mpu(instrument, clock, waiter, variant) {}

  uint8_t Status() { return mpu.In(kStatus); }
  uint8_t Data() { return mpu.In(kData); }
  void Command(uint8_t command) { mpu.Out(kStatus, command); }
  void Write(uint8_t byte) { mpu.Out(kData, byte); }

  // Lets a reset's busy time pass, by the clock alone.
  void AfterResetBusy() { clock.Advance(milliseconds(1)); }

  // Reset, the acknowledge read, UART mode, its acknowledge read: the interface as the
  // program uses it.
  void EnterUart() {
    Command(kReset);
    AfterResetBusy();
    ASSERT_EQ(Data(), kAck);
    Command(kUart);
    ASSERT_EQ(Data(), kAck);
    ASSERT_EQ(mpu.mode(), Mpu401::Mode::kUart);
  }

  testing::FakeClock clock;
  testing::ScriptedInstrument instrument;
  testing::FakeWaiter waiter{clock};
  Mpu401 mpu;
};

TEST(Mpu401, StatusShowsBusyAndEmptyWithTheOtherBitsSet) {
  struct Case {
    const char* what;
    void (*set_up)(Board&);
    uint8_t status;
  };
  const Case cases[] = {
      {"power-up", [](Board&) {}, 0x3F | kEmpty},
      {"just reset, acknowledge waiting", [](Board& b) { b.Command(kReset); }, 0x3F | kBusy},
      {"reset busy over, acknowledge waiting",
       [](Board& b) {
         b.Command(kReset);
         b.AfterResetBusy();
       },
       0x3F},
      {"acknowledge read",
       [](Board& b) {
         b.Command(kReset);
         b.AfterResetBusy();
         b.Data();
       },
       0x3F | kEmpty},
      {"UART mode, idle", [](Board& b) { b.EnterUart(); }, 0x3F | kEmpty},
      {"UART mode, a MIDI byte waiting",
       [](Board& b) {
         b.EnterUart();
         b.instrument.Reply(0x99);
       },
       0x3F},
      {"UART mode, MIDI OUT refusing bytes",
       [](Board& b) {
         b.EnterUart();
         b.instrument.stuck = true;
       },
       0x3F | kBusy | kEmpty},
      {"power-up, MIDI OUT refusing bytes", [](Board& b) { b.instrument.stuck = true; },
       0x3F | kBusy | kEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    c.set_up(board);
    EXPECT_EQ(board.Status(), c.status);
  }
}

TEST(Mpu401, ResetInIntelligentModeIsAcknowledgedOnce) {
  for (bool ack_in_uart : {false, true}) {
    SCOPED_TRACE(ack_in_uart ? "acknowledges reset in UART mode" : "plain");
    Board board({.ack_reset_in_uart = ack_in_uart});
    board.Command(kReset);
    board.AfterResetBusy();
    EXPECT_EQ(board.Data(), kAck);
    EXPECT_EQ(board.Status() & kEmpty, kEmpty);
    EXPECT_EQ(board.mpu.mode(), Mpu401::Mode::kIntelligent);
  }
}

TEST(Mpu401, ResetKeepsTheInterfaceBusyForAMillisecondAndIgnoresCommandsMeanwhile) {
  Board board;
  board.Command(kReset);
  board.clock.Advance(microseconds(999));
  EXPECT_EQ(board.Status() & kBusy, kBusy);
  board.Command(kUart);
  board.clock.Advance(microseconds(1));
  EXPECT_EQ(board.Status() & kBusy, 0);
  EXPECT_EQ(board.mpu.mode(), Mpu401::Mode::kIntelligent);
  EXPECT_EQ(board.Data(), kAck);  // the reset's; the UART command was not seen
  EXPECT_EQ(board.Status() & kEmpty, kEmpty);
}

TEST(Mpu401, UartCommandInIntelligentModeEntersUartModeAndIsAcknowledged) {
  Board board;
  board.Command(kUart);
  EXPECT_EQ(board.mpu.mode(), Mpu401::Mode::kUart);
  EXPECT_EQ(board.Status() & kEmpty, 0);
  EXPECT_EQ(board.Data(), kAck);
}

TEST(Mpu401, ResetInUartModeReturnsToIntelligentModeAcknowledgedOnlyByTheVariant) {
  for (bool ack_in_uart : {false, true}) {
    SCOPED_TRACE(ack_in_uart ? "acknowledges reset in UART mode" : "plain");
    Board board({.ack_reset_in_uart = ack_in_uart});
    board.EnterUart();
    board.Command(kReset);
    board.AfterResetBusy();
    EXPECT_EQ(board.mpu.mode(), Mpu401::Mode::kIntelligent);
    EXPECT_EQ(board.Status() & kEmpty, ack_in_uart ? 0 : kEmpty);
    if (ack_in_uart) {
      EXPECT_EQ(board.Data(), kAck);
    }
  }
}

TEST(Mpu401, ResetDropsWhatWaitsAtTheDataPort) {
  Board board;
  board.EnterUart();
  board.instrument.Reply(Bytes({0x90, 0x24, 0x7F}));
  ASSERT_EQ(board.Status() & kEmpty, 0);
  board.Command(kReset);
  board.AfterResetBusy();
  EXPECT_EQ(board.Status() & kEmpty, kEmpty);
  EXPECT_EQ(board.instrument.Unread(), 0u);
}

// Much that waits takes many polls to drop; the interface shows busy meanwhile, so that a
// poller that waits for it keeps its own time limit, and input without end keeps it busy.
TEST(Mpu401, ResetShowsBusyWhileItDropsWhatWaitsAtMidiIn) {
  Board board;
  board.EnterUart();
  board.instrument.Reply(std::vector<uint8_t>(10000, 0x42));
  board.Command(kReset);
  board.AfterResetBusy();
  int busy_polls = 0;
  while (board.Status() & kBusy) ASSERT_LT(++busy_polls, 1000);
  EXPECT_GT(busy_polls, 10);
  EXPECT_EQ(board.instrument.Unread(), 0u);
  EXPECT_EQ(board.Status() & kEmpty, kEmpty);
  board.instrument.Reply(0x43);
  EXPECT_EQ(board.Status() & kEmpty, kEmpty) << "in intelligent mode MIDI IN is not passed on";
}

TEST(Mpu401, CommandsInUartModeOtherThanResetAreIgnored) {
  for (uint8_t command : {kUart, uint8_t{0x8A}, uint8_t{0x00}, kAck}) {
    SCOPED_TRACE("command " + Hex({command}));
    Board board;
    board.EnterUart();
    board.Command(command);
    EXPECT_EQ(board.mpu.mode(), Mpu401::Mode::kUart);
    EXPECT_EQ(board.Status() & kEmpty, kEmpty);
    EXPECT_TRUE(board.instrument.sent.empty());
  }
}

TEST(Mpu401, DataWritesGoToMidiOutOnlyInUartMode) {
  Board board;
  board.Write(0x90);
  EXPECT_TRUE(board.instrument.sent.empty());
  board.EnterUart();
  for (uint8_t b : {0xF0, 0x43, 0x10, 0xFE, 0xF7}) {
    ASSERT_EQ(board.Status() & kBusy, 0);
    board.Write(b);
  }
  EXPECT_EQ(Hex(board.instrument.sent), "F0 43 10 FE F7");
}

TEST(Mpu401, MidiInQueuesInOrderInUartMode) {
  Board board;
  board.EnterUart();
  std::vector<uint8_t> dump;
  for (int i = 0; i < 1000; ++i) dump.push_back(static_cast<uint8_t>(i * 7));
  board.instrument.Reply(dump);
  std::vector<uint8_t> got;
  while ((board.Status() & kEmpty) == 0) got.push_back(board.Data());
  EXPECT_EQ(got, dump);
}

TEST(Mpu401, MidiInIsDroppedInIntelligentMode) {
  Board board;
  board.instrument.Reply(Bytes({0x90, 0x24}));
  EXPECT_EQ(board.Status() & kEmpty, kEmpty);
  board.Command(kUart);
  EXPECT_EQ(board.Data(), kAck);
  EXPECT_EQ(board.Status() & kEmpty, kEmpty);
  board.instrument.Reply(0x99);
  EXPECT_EQ(board.Data(), 0x99);
}

TEST(Mpu401, AnEmptyDataReadGivesTheLastByteReadOrTheAcknowledge) {
  for (bool empty_gives_ack : {false, true}) {
    SCOPED_TRACE(empty_gives_ack ? "empty read gives FE" : "empty read gives the last byte");
    Board board({.empty_read_gives_ack = empty_gives_ack});
    board.EnterUart();
    board.instrument.Reply(0x42);
    ASSERT_EQ(board.Data(), 0x42);
    EXPECT_EQ(board.Data(), empty_gives_ack ? kAck : 0x42);
    EXPECT_EQ(board.Data(), empty_gives_ack ? kAck : 0x42);
  }
}

TEST(Mpu401, BusyWhileMidiOutRefusesAndNothingIsSentMeanwhile) {
  Board board;
  board.EnterUart();
  board.instrument.stuck = true;
  EXPECT_EQ(board.Status() & kBusy, kBusy);
  board.Write(0x90);
  EXPECT_TRUE(board.instrument.sent.empty());
  board.instrument.stuck = false;
  EXPECT_EQ(board.Status() & kBusy, 0);
  board.Write(0x91);
  EXPECT_EQ(Hex(board.instrument.sent), "91");
}

// MIDI OUT that fills up with the byte just sent must show busy at the next status read.
TEST(Mpu401, BusyAfterASendThatFilledMidiOut) {
  Board board;
  board.EnterUart();
  board.instrument.on_send = [&](uint8_t) { board.instrument.stuck = true; };
  ASSERT_EQ(board.Status() & kBusy, 0);
  board.Write(0x90);
  EXPECT_EQ(board.Status() & kBusy, kBusy);
}

TEST(Mpu401, APollerFindingNothingIsParkedUntilMidiInCanChange) {
  Board board;
  board.EnterUart();
  for (int i = 0; i < 100 && board.waiter.parks == 0; ++i) board.Status();
  ASSERT_GT(board.waiter.parks, 0u);
  ASSERT_TRUE(board.waiter.last_wait.has_value());
  const WaitFor& wait = *board.waiter.last_wait;
  EXPECT_TRUE(wait.midi_in);
  EXPECT_FALSE(wait.midi_out);
  ASSERT_TRUE(wait.until.has_value());  // the poller's own time limits still get checked
}

TEST(Mpu401, APollerOnRefusingMidiOutIsParkedUntilMidiOutCanTakeAByte) {
  Board board;
  board.EnterUart();
  board.instrument.stuck = true;
  for (int i = 0; i < 100 && board.waiter.parks == 0; ++i) board.Status();
  ASSERT_TRUE(board.waiter.last_wait.has_value());
  EXPECT_TRUE(board.waiter.last_wait->midi_out);
  EXPECT_TRUE(board.waiter.last_wait->until.has_value());
}

// Every wake costs processor time: a capture waiting for a reply that does not come sleeps in
// long stretches, while a poller on a full MIDI OUT still looks often, for connections that can
// only say by being asked that they have room again.
TEST(Mpu401, WakesOfAnIdlePollerInOneSecond) {
  struct Case {
    const char* what;
    bool midi_out_full;
    unsigned fewest, most;
  };
  for (const Case& c : {Case{"waiting for MIDI IN", false, 1, 4},
                        Case{"waiting on a full MIDI OUT", true, 20, 1000}}) {
    SCOPED_TRACE(c.what);
    Board board;
    board.EnterUart();
    board.instrument.stuck = c.midi_out_full;
    const Time start = board.clock.Now();
    const unsigned parks = board.waiter.parks;
    while (board.clock.Now() - start < std::chrono::seconds(1)) board.Status();
    EXPECT_GE(board.waiter.parks - parks, c.fewest);
    EXPECT_LE(board.waiter.parks - parks, c.most);
  }
}

// MIDI OUT that has room again from `room_at` on, as a stack's does by the cable's pace; it
// tells when (RoomAt) or, as a device does, cannot. Each look at either side takes 50 us, so
// that room may come between the status read that shows MIDI OUT busy and the park after it.
class RoomLater final : public MidiConnection {
 public:
  RoomLater(testing::FakeClock& clock, bool tells) : clock_(clock), tells_(tells) {}
  const std::string& Name() const override { return name_; }
  size_t Receive(uint8_t*, size_t) override {
    clock_.Advance(microseconds(50));
    return 0;
  }
  bool CanSend() override {
    clock_.Advance(microseconds(50));
    return HasRoom();
  }
  void Send(uint8_t) override {}
  std::optional<Time> RoomAt() const override {
    if (!tells_ || HasRoom()) return std::nullopt;
    return room_at;
  }
  bool HasRoom() const { return clock_.Now() >= room_at; }

  Time room_at{};

 private:
  testing::FakeClock& clock_;
  bool tells_;
  std::string name_ = "room later";
};

// Sleeps as the real waiter does, until its time or the room a connection announces; a park
// while MIDI OUT has room holds a sender up for nothing.
class RoomWaiter final : public Waiter {
 public:
  RoomWaiter(testing::FakeClock& clock, const RoomLater& midi) : clock_(clock), midi_(midi) {}
  void Park(const WaitFor& what) override {
    EXPECT_FALSE(midi_.HasRoom()) << "parked while MIDI OUT had room";
    std::optional<Time> wake = what.until;
    if (what.midi_out) wake = EarlierOf(wake, midi_.RoomAt());
    ASSERT_TRUE(wake.has_value());
    clock_.Set(std::max(*wake, clock_.Now()));
  }

 private:
  testing::FakeClock& clock_;
  const RoomLater& midi_;
};

// A sender waits for room however its coming falls among the status reads: also when it comes
// after a read that showed MIDI OUT busy and before that poller is parked, or at the read that
// would park it, where a park for MIDI IN alone would hold the send up for a quarter of a second.
TEST(Mpu401, ASenderSeesRoomSoonWheneverItComes) {
  for (const bool tells : {true, false}) {
    for (int step = 1; step <= 2400; ++step) {
      SCOPED_TRACE(::testing::Message() << (tells ? "told" : "not told") << ", room after "
                                      << 25 * step << " us");
      testing::FakeClock clock;
      RoomLater midi(clock, tells);
      RoomWaiter waiter(clock, midi);
      Mpu401 mpu(midi, clock, waiter);
      mpu.Out(kStatus, kUart);
      ASSERT_EQ(mpu.In(kData), kAck);
      mpu.Out(kData, 0xF8);
      midi.room_at = clock.Now() + microseconds(25 * step);
      int polls = 0;
      while ((mpu.In(kStatus) & kBusy) != 0) ASSERT_LT(++polls, 1000);
      // Told, the waiter wakes at the room; else it looks again after its longest park.
      EXPECT_LT(clock.Now() - midi.room_at, tells ? milliseconds(1) : milliseconds(51));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Moves the fake clock as the real waiter sleeps: a park that watches MIDI IN ends when the
// next byte arrives, one that does not at its time. Bytes arrive one every 320 us, as on the
// wire, into the instrument's MIDI IN.
class WireRateWaiter final : public Waiter {
 public:
  WireRateWaiter(testing::FakeClock& clock, testing::ScriptedInstrument& instrument)
      : clock_(clock), instrument_(instrument), start_(clock.Now()) {}

  void Park(const WaitFor& what) override {
    ++parks;
    const Time next = start_ + kByte * static_cast<long>(arrived + 1);
    Time wake = what.until.value_or(next);
    if (what.midi_in) wake = std::min(wake, next);
    clock_.Set(std::max(wake, clock_.Now()));
    Arrive();
  }
  // Everything due by now arrives.
  void Arrive() {
    while (start_ + kByte * static_cast<long>(arrived + 1) <= clock_.Now()) {
      instrument_.Reply(static_cast<uint8_t>(arrived++ & 0x7F));
    }
  }

  static constexpr microseconds kByte{320};
  unsigned parks = 0;
  size_t arrived = 0;

 private:
  testing::FakeClock& clock_;
  testing::ScriptedInstrument& instrument_;
  Time start_;
};

// A dump at the wire rate: a poller that takes what has come and then finds nothing sleeps for
// a batch of bytes instead of waking for each (3125 wakes a second), and still gets every byte
// in order, never far behind.
TEST(Mpu401, APollerTakingADumpAtTheWireRateWakesForBatchesOfBytes) {
  testing::FakeClock clock;
  testing::ScriptedInstrument instrument;
  WireRateWaiter waiter(clock, instrument);
  Mpu401 mpu(instrument, clock, waiter);
  mpu.Out(kStatus, kUart);
  ASSERT_EQ(mpu.In(kData), kAck);
  const Time start = clock.Now();
  size_t taken = 0;
  while (clock.Now() - start < std::chrono::seconds(1)) {
    if ((mpu.In(kStatus) & kEmpty) != 0) continue;
    ASSERT_EQ(mpu.In(kData), taken & 0x7F);
    ++taken;
  }
  EXPECT_GE(waiter.parks, 100u);
  EXPECT_LE(waiter.parks, 200u);
  EXPECT_GE(taken + 40, waiter.arrived);
}

// MIDI IN, a system call to look at on a device, is looked at after a look that found nothing
// only once in a run of idle polls, at the one that parks the poller: not at the two status
// reads a sender makes for each byte, nor at each of a receiver's polls. What comes meanwhile
// is found before the next park.
TEST(Mpu401, AfterFindingNothingMidiInIsLookedAtOnceAPark) {
  Board board;
  board.EnterUart();
  size_t looks = 0;
  board.instrument.on_receive = [&](size_t) { ++looks; };
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(board.Status() & kBusy, 0);
    board.Write(0x55);
    ASSERT_EQ(board.Status() & kBusy, 0);
  }
  EXPECT_LE(looks, 1u);
  looks = 0;
  const unsigned parks = board.waiter.parks;
  for (int i = 0; i < 300; ++i) ASSERT_NE(board.Status() & kEmpty, 0);
  EXPECT_EQ(board.waiter.parks - parks, 100u);
  EXPECT_LE(looks, 101u);
  board.instrument.Reply(0x42);
  int polls = 0;
  while ((board.Status() & kEmpty) != 0) ASSERT_LT(++polls, 10);
  EXPECT_EQ(board.Data(), 0x42);
}

// A poller with no limit of its own parks itself through the interface for as long as it says
// (here: no time at all), and what came meanwhile is at the data port at the next status read;
// the interface parks it no more of its own accord.
TEST(Mpu401, APollerParkedThroughTheInterfaceFindsWhatCameAtTheNextRead) {
  Board board;
  board.EnterUart();
  size_t looks = 0;
  board.instrument.on_receive = [&](size_t) { ++looks; };
  for (int round = 0; round < 50; ++round) {
    ASSERT_NE(board.Status() & kEmpty, 0);
    const size_t looked = looks;
    const unsigned parks = board.waiter.parks;
    board.mpu.Park(WaitFor{.midi_in = true, .until = std::nullopt});
    EXPECT_EQ(board.waiter.parks, parks + 1);
    EXPECT_FALSE(board.waiter.last_wait->until) << "the poller's wait, not the interface's";
    board.instrument.Reply(static_cast<uint8_t>(0xF8 - round % 2));
    ASSERT_EQ(board.Status() & kEmpty, 0) << round;
    EXPECT_EQ(looks, looked + 1) << "one look a wake";
    EXPECT_EQ(board.Data(), 0xF8 - round % 2);
  }
}

// A reply that is there as soon as the request has gone (the simulated instrument told to answer
// at once) is taken before the poller is ever parked: its screen is shown only once it waits.
TEST(Mpu401, AReplyThereAtOnceIsTakenWithoutAPark) {
  Board board;
  board.EnterUart();
  board.instrument.Reply(0x01);  // an old byte, found by the sender's first look
  board.instrument.on_send = [&](uint8_t byte) {
    if (byte == 0xF7) board.instrument.Reply(std::vector<uint8_t>(1000, 0x42));
  };
  for (uint8_t b : {0xF0, 0x43, 0x20, 0x7E, 0xF7}) {
    ASSERT_EQ(board.Status() & kBusy, 0);
    board.Write(b);
    ASSERT_EQ(board.Status() & kBusy, 0);
  }
  size_t taken = 0;
  for (int polls = 0; taken < 1001 && polls < 5000; ++polls) {
    if ((board.Status() & kEmpty) == 0) {
      board.Data();
      ++taken;
    }
  }
  EXPECT_EQ(taken, 1001u);
  EXPECT_EQ(board.waiter.parks, 0u);
}

// The fake waiter jumps the clock to `until`: a poller parked during a reset must wake when the
// busy time ends, not later.
TEST(Mpu401, APollerDuringAResetWakesWhenTheBusyTimeEnds) {
  Board board;
  board.EnterUart();
  Time reset_at = board.clock.Now();
  board.Command(kReset);
  int polls = 0;
  while ((board.Status() & kBusy) != 0) ASSERT_LT(++polls, 1000);
  EXPECT_GT(board.waiter.parks, 0u);
  EXPECT_EQ(board.clock.Now() - reset_at, Duration(milliseconds(1)));
}

// At a menu nobody reads MIDI IN, and a poller that only sends reads the data port only as
// often as it reads the status: bytes that wait stay where the connection bounds them (a
// device's kernel buffer, a stack's inbox), however many come.
TEST(Mpu401, TakesFromMidiInOnlyAsMuchAsItsDataPortHandsOn) {
  constexpr size_t kArrived = 1 << 20;
  Board board;
  board.EnterUart();
  board.instrument.Reply(std::vector<uint8_t>(kArrived, 0xF8));
  for (int i = 0; i < 10000; ++i) board.Status();
  EXPECT_GE(board.instrument.Unread(), kArrived - 64 * 1024);
  for (int i = 0; i < 1000; ++i) {
    board.Status();
    board.Data();
  }
  EXPECT_GE(board.instrument.Unread(), kArrived - 64 * 1024 - 1000);
}

// A sender reads the status before each byte and again after it, as MpuSend does.
TEST(Mpu401, SendingAndReceivingWithoutPauseNeverParks) {
  Board board;
  board.EnterUart();
  std::vector<uint8_t> dump(10000, 0x55);
  board.instrument.Reply(dump);
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(board.Status() & kEmpty, 0);
    board.Data();
  }
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(board.Status() & kBusy, 0);
    board.Write(static_cast<uint8_t>(i));
    ASSERT_EQ(board.Status() & kBusy, 0);
  }
  EXPECT_EQ(board.instrument.sent.size(), 10000u);
  EXPECT_EQ(board.waiter.parks, 0u);
}

}  // namespace
}  // namespace rx11
