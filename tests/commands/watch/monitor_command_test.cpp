/*
 * Runs the monitor command against scripted MIDI input on a fake clock and compares the lines it
 * writes. A test queues arrivals with At(), in order of time since they are taken from the front,
 * and then calls Run(). Whenever the interface waits, Park() moves the clock and hands over the
 * next bytes, until nothing is left and the run is ended. Lines() and Seconds() then read back the
 * texts and the time stamps.
 */
#include "commands/watch/monitor_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mpu401/mpu401.h"
#include "platform/program_exit.h"
#include "support/command_rig.h"

namespace rx11 {
namespace {

using std::chrono::milliseconds;
using testing::Bytes;

// What arrives at MIDI IN and when: each park of a poller that waits for MIDI IN moves the
// clock to the next arrival and delivers it, unless the park's time comes first; with nothing
// left to arrive the park that waits without limit ends the run as a signal would. Each park's
// time limit is kept.
class Arrivals final : public Waiter {
 public:
  Arrivals(testing::FakeClock& clock, testing::ScriptedInstrument& instrument)
      : clock_(clock), instrument_(instrument) {}

  // `after` counts from the time this object was built, not from the arrival before.
  void At(Duration after, std::vector<uint8_t> bytes) {
    events_.push_back({start_ + after, std::move(bytes)});
  }

  void Park(const WaitFor& what) override {
    if (what.midi_in) limits.push_back(what.until);
    const std::optional<Time> next =
        events_.empty() ? std::nullopt : std::optional<Time>(events_.front().at);
    // A limit at the same instant as an arrival wins: the park returns without bytes, and the
    // arrival stays queued for a later park.
    if (what.until && (!next || *what.until <= *next)) {
      // max keeps the clock from running backwards when the limit has already passed.
      clock_.Set(std::max(clock_.Now(), *what.until));
      return;
    }
    if (!next) {
      // With no arrival left, a wait that is not for MIDI IN moves on by 1 ms, so a loop that
      // polls for something else sees time pass and does not end the run.
      if (!what.midi_in) return clock_.Advance(milliseconds(1));
      Fail(end_status, "");
    }
    clock_.Set(std::max(clock_.Now(), *next));
    instrument_.Reply(events_.front().bytes);
    events_.pop_front();
  }

  Time start() const { return start_; }

  // SIGINT is 2, so the run ends with 130, which the monitor turns into 0; SIGTERM gives 143,
  // which it passes on.
  int end_status = 128 + SIGINT;
  std::vector<std::optional<Time>> limits;

 private:
  struct Event {
    Time at;
    std::vector<uint8_t> bytes;
  };
  testing::FakeClock& clock_;
  testing::ScriptedInstrument& instrument_;
  // Initialised from clock_, so it has to stay declared after it.
  const Time start_ = clock_.Now();
  std::deque<Event> events_;
};

// The monitor on a CommandRig's files and standard output, its interface parking in Arrivals.
struct MonitorRig {
  // The lambdas hold `this`, so a rig must stay where it was built.
  MonitorRig() {
    command.place.midi = [this]() -> Pc& { return pc; };
    command.place.input_waiter = [this]() -> Waiter& { return mpu; };
  }

  int Run(const std::string& setup = "") {
    Invocation inv;
    inv.command = Command::kMonitor;
    inv.setup_file = setup;
    return command.Run(inv);
  }

  // The lines written, each without its time.
  std::vector<std::string> Lines() { return Split(false); }
  std::vector<double> Seconds() {
    std::vector<double> seconds;
    for (const std::string& line : Split(true)) seconds.push_back(std::stod(line));
    return seconds;
  }

  // The order of these members matters, because the later ones take references to those above: the
  // interface needs arrivals, and the Pc needs the interface.
  testing::CommandRig command{{}};
  Arrivals arrivals{command.rig.clock, command.rig.instrument};
  Mpu401 mpu{command.rig.instrument, command.rig.clock, arrivals};
  Pc pc{command.rig.console, mpu, command.rig.clock, "scripted", command.files};

 private:
  std::vector<std::string> Split(bool times) {
    // New output is added to what earlier calls read, so Lines() followed by Seconds() both work
    // on the whole run.
    const std::vector<uint8_t> more = command.pipes.Output();
    output_.insert(output_.end(), more.begin(), more.end());
    std::istringstream text(output_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
      // The time ends at the first blank. The line for stopped clocks has a second blank, which
      // stays in its text: " clock stopped".
      const size_t blank = line.find(' ');
      lines.push_back(times ? line.substr(0, blank) : line.substr(blank + 1));
    }
    return lines;
  }

  std::string output_;
};

TEST(Monitor, EachMessageIsALineAndCtrlCEndsItWithZeroHavingSentNothing) {
  MonitorRig rig;
  rig.arrivals.At(milliseconds(100), Bytes({0x99, 0x24, 0x64}));
  // The FE in here has no line of its own in the list below.
  rig.arrivals.At(milliseconds(350), Bytes({0x24, 0x00, 0xFE, 0xFA}));
  std::vector<uint8_t> dump = testing::WholeDump(message::Dump::kParameter);
  rig.arrivals.At(milliseconds(900), dump);
  // At() already holds its own copy of the dump, so the flipped bit damages just the second one,
  // whose length stays 196.
  dump[10] ^= 0x01;
  rig.arrivals.At(milliseconds(1500), dump);
  rig.arrivals.At(milliseconds(2000), Bytes({0xF3, 0x03, 0xF2, 0x10, 0x00, 0xFC}));
  EXPECT_EQ(rig.Run(), 0) << rig.command.failure;
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{
                             "< 99 24 64  note on channel 10 note 36 velocity 100",
                             "< 24 00  note off channel 10 note 36 velocity 0",
                             "< FA  start",
                             "< F0 43 00 0B 01 3C ...  parameter dump (196 bytes)",
                             "< F0 43 00 0B 01 3C ...  parameter dump (196 bytes), damaged",
                             "< F3 03  song select 3",
                             "< F2 10 00  song position 16",
                             "< FC  stop",
                         }));
  const std::vector<double> seconds = rig.Seconds();
  ASSERT_EQ(seconds.size(), 8u);
  EXPECT_NEAR(seconds[1] - seconds[0], 0.250, 0.0015);
  EXPECT_NEAR(seconds[7] - seconds[0], 1.900, 0.0015);
  EXPECT_TRUE(rig.command.rig.instrument.sent.empty());
  ASSERT_FALSE(rig.arrivals.limits.empty());
  for (const std::optional<Time>& limit : rig.arrivals.limits) {
    EXPECT_FALSE(limit) << "with no clocks running it waits for MIDI IN alone";
  }
}

// The only time limit the monitor sleeps with is a beat after the last clock.
TEST(Monitor, ClocksAreShownAsTheirTempoAndStopABeatAfterTheLastOne) {
  MonitorRig rig;
  // A beat of 500 ms has 24 clocks, one about every 20.833 ms, which is 120 BPM.
  const Duration period = std::chrono::microseconds(500'000) / 24;
  for (int k = 0; k < 48; ++k) rig.arrivals.At(milliseconds(100) + k * period, Bytes({0xF8}));
  rig.arrivals.At(milliseconds(5000), Bytes({0xFA}));
  EXPECT_EQ(rig.Run(), 0) << rig.command.failure;
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{
                             "< F8  clock 120.0 BPM",
                             " clock stopped",
                             "< FA  start",
                         }));
  const std::vector<double> seconds = rig.Seconds();
  ASSERT_EQ(seconds.size(), 3u);
  // The tempo line comes with the 25th clock, k = 24, when the first beat is complete. The last
  // clock is k = 47, 23 periods or 0.479 s later, and the stop follows after one more beat: 0.979
  // s in all.
  EXPECT_NEAR(seconds[1] - seconds[0], 23 * 0.500 / 24 + 0.500, 0.0015);
  const std::vector<std::optional<Time>>& limits = rig.arrivals.limits;
  ASSERT_FALSE(limits.empty());
  EXPECT_EQ(limits.front(), std::nullopt) << "before the first clock";
  const auto last_limit = std::find_if(limits.rbegin(), limits.rend(),
                                       [](const std::optional<Time>& t) { return t.has_value(); });
  ASSERT_NE(last_limit, limits.rend());
  EXPECT_EQ(**last_limit, rig.arrivals.start() + milliseconds(100) + (47 + 24) * period)
      << "a beat after the last clock";
  // The search ran from the back, so rbegin() is the last park of the run; a hit further on means
  // that a park without a limit came later.
  EXPECT_NE(last_limit, limits.rbegin()) << "after the stop: no limit again";
}

TEST(Monitor, ASetupFileNamesTheDrumsItPlaces) {
  MonitorRig rig;
  rig.command.dir.WriteFile("kit.setup", Bytes({'d', 'r', 'u', 'm', ' ', 'B', 'D', '1', ' ', 'n',
                                                'o', 't', 'e', ' ', '3', '6', '\n'}));
  // 0x24 is note 36, which the file gives to BD1; 0x27 is note 39, which it leaves without a name.
  rig.arrivals.At(milliseconds(10), Bytes({0x99, 0x24, 0x64, 0x99, 0x27, 0x64}));
  EXPECT_EQ(rig.Run("kit.setup"), 0) << rig.command.failure;
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{
                             "< 99 24 64  note on channel 10 note 36 velocity 100 BD1",
                             "< 99 27 64  note on channel 10 note 39 velocity 100",
                         }));
}

TEST(Monitor, ASetupFileThatIsNoSetupIsRefusedBeforeTheMidiSideOpens) {
  MonitorRig rig;
  bool opened = false;
  // Replaces the hook set by the rig, so that merely asking for the MIDI side is noticed.
  rig.command.place.midi = [&]() -> Pc& {
    opened = true;
    return rig.pc;
  };
  rig.command.dir.WriteFile("kit.setup", Bytes({'d', 'r', 'u', 'm', '\n'}));
  EXPECT_EQ(rig.Run("kit.setup"), exit_status::kDataError);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(rig.Lines().empty());
}

TEST(Monitor, AnotherSignalOrAnOutputThatTakesNoMoreEndsItWithItsStatus) {
  {
    MonitorRig rig;
    rig.arrivals.end_status = 128 + SIGTERM;
    EXPECT_EQ(rig.Run(), 128 + SIGTERM);
  }
  MonitorRig rig;
  rig.command.files.write = testing::Fault{EPIPE};
  rig.arrivals.At(milliseconds(10), Bytes({0xFA}));
  EXPECT_EQ(rig.Run(), exit_status::kIoError);
  EXPECT_EQ(rig.command.failure, "rx11: cannot write the output: Broken pipe");
}

}  // namespace
}  // namespace rx11
