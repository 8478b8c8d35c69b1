#include "platform/terminal/poll_waiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "support/fakes.h"

namespace rx11 {
namespace {

using std::chrono::milliseconds;
using testing::ScriptedKeyboard;

// Records what the waiter asks of the terminal; `on_sleep` plays what happens during a sleep.
class RecordingSleeper final : public Sleeper {
 public:
  struct Sleep {
    std::vector<pollfd> fds;
    std::optional<Time> until;
    uint64_t presented_generation;
  };

  void Present(Screen& screen) override { presented = screen.Generation(); }
  void Sleep(std::span<pollfd> extra, std::optional<Time> until) override {
    sleeps.push_back({{extra.begin(), extra.end()}, until, presented});
    if (on_sleep) on_sleep();
  }

  uint64_t presented = 0;
  std::vector<struct Sleep> sleeps;
  std::function<void()> on_sleep;
};

// A connection with a file descriptor to wait on and bytes due at a given time.
class PolledConnection final : public MidiConnection {
 public:
  const std::string& Name() const override { return name_; }
  size_t Receive(uint8_t*, size_t) override { return 0; }
  bool CanSend() override { return true; }
  void Send(uint8_t) override {}
  int PollFd() const override { return fd; }
  std::optional<Time> NextArrival() const override { return next_arrival; }
  bool PollFdShowsRoom() const override { return shows_room; }

  int fd = 7;
  bool shows_room = true;
  std::optional<Time> next_arrival;

 private:
  std::string name_ = "polled";
};

const Time kNow{std::chrono::seconds(50)};

struct Fixture {
  Screen screen;
  ScriptedKeyboard keyboard;
  TextConsole console{screen, keyboard};
  RecordingSleeper sleeper;
  PolledConnection midi;
  PollWaiter waiter{sleeper, midi, console};
};

TEST(PollWaiter, ShowsTheScreenBeforeItSleeps) {
  Fixture f;
  f.screen.Put("Sending ...");
  f.waiter.Park(WaitFor{.midi_out = true, .until = std::nullopt});
  ASSERT_EQ(f.sleeper.sleeps.size(), 1u);
  EXPECT_EQ(f.sleeper.sleeps[0].presented_generation, f.screen.Generation());
}

TEST(PollWaiter, WatchesTheConnectionForWhatItWaitsFor) {
  const struct {
    bool midi_in, midi_out;
    int fd;
    std::vector<short> events;  // empty: the connection is not watched
  } cases[] = {
      {true, false, 7, {POLLIN}}, {false, true, 7, {POLLOUT}}, {true, true, 7, {POLLIN | POLLOUT}},
      {false, false, 7, {}},      {true, true, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.midi_in << c.midi_out << " fd " << c.fd);
    Fixture f;
    f.midi.fd = c.fd;
    f.waiter.Park(WaitFor{.midi_in = c.midi_in, .midi_out = c.midi_out, .until = std::nullopt});
    ASSERT_EQ(f.sleeper.sleeps.size(), 1u);
    const auto& fds = f.sleeper.sleeps[0].fds;
    ASSERT_EQ(fds.size(), c.events.size());
    if (!fds.empty()) {
      EXPECT_EQ(fds[0].fd, c.fd);
      EXPECT_EQ(fds[0].events, c.events[0]);
    }
  }
}

// An eventfd that only signals input is always writable: polling it for room would spin.
TEST(PollWaiter, DoesNotPollForRoomWhereTheDescriptorCannotTell) {
  Fixture f;
  f.midi.shows_room = false;
  const Time until = kNow + milliseconds(50);
  f.waiter.Park(WaitFor{.midi_in = true, .midi_out = true, .until = until});
  ASSERT_EQ(f.sleeper.sleeps.size(), 1u);
  ASSERT_EQ(f.sleeper.sleeps[0].fds.size(), 1u);
  EXPECT_EQ(f.sleeper.sleeps[0].fds[0].events, POLLIN);
  EXPECT_EQ(f.sleeper.sleeps[0].until, until);
}

TEST(PollWaiter, WakesAtTheEarlierOfItsTimeAndTheNextScheduledByte) {
  const struct {
    std::optional<Time> until, next_arrival, expected;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {kNow + milliseconds(50), std::nullopt, kNow + milliseconds(50)},
      {std::nullopt, kNow + milliseconds(3), kNow + milliseconds(3)},
      {kNow + milliseconds(50), kNow + milliseconds(3), kNow + milliseconds(3)},
      {kNow + milliseconds(2), kNow + milliseconds(3), kNow + milliseconds(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.until.has_value() << c.next_arrival.has_value());
    Fixture f;
    f.midi.next_arrival = c.next_arrival;
    f.waiter.Park(WaitFor{.midi_in = true, .midi_out = false, .until = c.until});
    ASSERT_EQ(f.sleeper.sleeps.size(), 1u);
    EXPECT_EQ(f.sleeper.sleeps[0].until, c.expected);
  }
}

// A poller that takes MIDI IN in batches sleeps its time, whatever the schedule of bytes.
TEST(PollWaiter, APollerTakingBatchesIsNotWokenForEachScheduledByte) {
  Fixture f;
  f.midi.next_arrival = kNow + milliseconds(1);
  f.waiter.Park(WaitFor{.midi_in = false, .midi_out = false, .until = kNow + milliseconds(8)});
  ASSERT_EQ(f.sleeper.sleeps.size(), 1u);
  EXPECT_EQ(f.sleeper.sleeps[0].until, kNow + milliseconds(8));
  EXPECT_TRUE(f.sleeper.sleeps[0].fds.empty());
}

// Ctrl-C ends every wait, a reply's included: at once when it was pressed before, on waking
// when it comes during the sleep.
TEST(PollWaiter, CtrlCEndsTheProgramWithCaretC) {
  for (bool during_sleep : {false, true}) {
    SCOPED_TRACE(during_sleep);
    Fixture f;
    f.keyboard.Type("x");
    if (during_sleep) {
      f.sleeper.on_sleep = [&] { f.keyboard.Break(); };
    } else {
      f.keyboard.Break();
    }
    try {
      f.waiter.Park(WaitFor{.midi_in = true, .midi_out = false, .until = std::nullopt});
      FAIL() << "the wait went on";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status(), exit_status::kBreak);
      EXPECT_STREQ(e.what(), "^C");
    }
    EXPECT_EQ(f.sleeper.sleeps.size(), during_sleep ? 1u : 0u);
    EXPECT_EQ(f.screen.RowText(1).substr(0, 2), "^C");
    EXPECT_EQ(f.screen.CursorY(), 2);
    EXPECT_FALSE(f.keyboard.KeyWaiting());
  }
}

// While the program ends, a park sleeps to its time and raises neither Ctrl-C nor the signal
// the sleep finds (a termination stays set for every later look); then both end it again.
TEST(PollWaiter, WhileTheProgramEndsItOnlySleeps) {
  Fixture f;
  f.keyboard.Break();
  f.sleeper.on_sleep = [] { Fail(128 + 15, ""); };
  const WaitFor wait{.midi_in = false, .midi_out = true, .until = kNow};
  f.waiter.SetEnding(true);
  f.waiter.Park(wait);
  f.waiter.Park(wait);
  EXPECT_EQ(f.sleeper.sleeps.size(), 2u);
  f.waiter.SetEnding(false);
  try {
    f.waiter.Park(wait);
    FAIL() << "the break was not raised";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status(), exit_status::kBreak);
  }
  f.sleeper.on_sleep = [] { Fail(exit_status::kSoftware, "rx11: cannot wait"); };
  f.waiter.SetEnding(true);
  try {
    f.waiter.Park(wait);
    FAIL() << "a failure of the wait itself was let go";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status(), exit_status::kSoftware);
  }
}

}  // namespace
}  // namespace rx11
