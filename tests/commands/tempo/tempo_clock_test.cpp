/*
 * Runs a TempoClock against a simulated instrument in simulated time and compares when each byte
 * was heard with what ClockInstant gives. A test schedules its keys or late wakings on the sleeper
 * first, then calls Run, then reads what the fixture recorded. The first tests send with a plain
 * TimedSending; those on LeadTest use one that asks for messages ahead of their instants and notes
 * the instants it is told.
 */
#include "commands/tempo/tempo_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mpu_uart/mpu_uart.h"
#include "support/exit_of.h"
#include "support/fake_sleeper.h"
#include "support/rig.h"

namespace rx11 {
namespace {

using testing::ExitOf;
using testing::FakeSleeper;
using testing::Rig;
using namespace std::chrono_literals;

class RecordedLine final : public TempoLine {
 public:
  void Beat(const std::string& tempo, uint64_t beat) override {
    beats.push_back(tempo + " " + std::to_string(beat));
  }
  void Ended() override { ++ended; }
  std::vector<std::string> beats;
  int ended = 0;
};

// The clock on the rig: each byte the instrument hears, with the time it heard it.
class TempoClockTest : public ::testing::Test {
 protected:
  // The reset comes before the hook is set and the origin is read, so no byte of it lands in
  // `heard` and the times count from after it.
  TempoClockTest() {
    MpuReset(r.pc);
    r.instrument.on_send = [this](uint8_t byte) { heard.emplace_back(byte, r.clock.Now()); };
    origin = r.clock.Now();
  }

  TempoClock Clock(ClockRun run) { return TempoClock(r.pc, sleeper, at_instants, line, run); }

  // The times of the clocks heard, from the first.
  std::vector<Duration> ClockTimes() const {
    std::vector<Duration> times;
    for (const auto& [byte, at] : heard) {
      if (byte == 0xF8) times.push_back(at - origin);
    }
    return times;
  }
  // Timing clocks are run together as `c` and other bytes are hex with a space after, so Start,
  // two clocks and Stop read "FA ccFC ".
  std::string Bytes() const {
    std::string text;
    for (const auto& [byte, at] : heard) text += byte == 0xF8 ? "c" : testing::Hex({byte}) + " ";
    return text;
  }

  // Declared before the sleeper, which is built from its clock; members are initialized in this
  // order.
  Rig r;
  FakeSleeper sleeper{r.clock};
  TimedSending at_instants;
  RecordedLine line;
  std::vector<std::pair<uint8_t, Time>> heard;
  Time origin;
};

TEST_F(TempoClockTest, EveryClockOnItsInstantStartBeforeTheFirstStopAfterTheLast) {
  // The tempo is in tenths of a BPM, the third value is the number of clocks to send and the last
  // asks for Start and Stop. 48 clocks at 24 to the beat make the two beats expected below.
  TempoClock clock = Clock({{1200}, false, 48, true});
  clock.Run();
  EXPECT_EQ(Bytes(), "FA " + std::string(48, 'c') + "FC ");
  const std::vector<Duration> times = ClockTimes();
  ASSERT_EQ(times.size(), 48u);
  for (uint64_t k = 0; k < 48; ++k) EXPECT_EQ(times[k], ClockInstant(origin, k, {1200}) - origin);
  EXPECT_EQ(heard.front().second, origin) << "Start just before the first clock";
  EXPECT_EQ(heard.back().second, heard[heard.size() - 2].second) << "Stop right after the last";
  EXPECT_EQ(line.beats, (std::vector<std::string>{"120 1", "120 2"}));
  EXPECT_FALSE(clock.OwesStop());
}

TEST_F(TempoClockTest, AClockThatIsLateGoesAtOnceAndTheNextIsOnItsOwnInstant) {
  // Clock 0 goes without a wait, so entry i delays the waking for clock i + 1.
  std::vector<Duration> lateness(12, 0ms);
  lateness[5] = 7ms;   // clock 6 wakes 7 ms late
  lateness[8] = 30ms;  // clock 9 wakes past the instant of clock 10
  sleeper.Late(lateness);
  TempoClock clock = Clock({{1200}, false, 14, false});
  clock.Run();
  const std::vector<Duration> times = ClockTimes();
  ASSERT_EQ(times.size(), 14u);
  const auto instant = [&](uint64_t k) { return ClockInstant(origin, k, {1200}) - origin; };
  EXPECT_EQ(times[6], instant(6) + 7ms);
  EXPECT_EQ(times[7], instant(7));
  EXPECT_EQ(times[9], instant(9) + 30ms);
  // Clock 9 was due at 187.5 ms and went at 217.5, past clock 10's instant of 208.3 ms. Clock 11,
  // due at 229.2 ms, is on time again because instants are counted from the origin and not from
  // the clock before.
  EXPECT_EQ(times[10], times[9]) << "clock 10 was due already: it goes at once";
  EXPECT_EQ(times[11], instant(11));
  EXPECT_EQ(times[13], instant(13)) << "no lateness is carried on";
  EXPECT_EQ(Bytes(), std::string(14, 'c')) << "no Start or Stop without --start";
}

TEST_F(TempoClockTest, ANewTempoCountsFromTheLastClockSent) {
  // '+' between clock 2 (41.7 ms) and clock 3, then '<' between clock 5 (at 121 BPM from clock
  // 2: 103.6 ms) and clock 6.
  sleeper.Type(origin + 50ms, "+");
  sleeper.Type(origin + 110ms, "<");
  TempoClock clock = Clock({{1200}, false, 9, false});
  clock.Run();
  const std::vector<Duration> t = ClockTimes();
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[2], ClockInstant(origin, 2, {1200}) - origin);
  // A change of tempo makes the last clock sent the new origin, so clock k is number k - 2 from
  // here. At 121 BPM clocks are 20.66 ms apart, which puts clock 3 at about 62.3 ms.
  const Time second_origin = origin + t[2];
  for (uint64_t k = 3; k <= 5; ++k)
    EXPECT_EQ(origin + t[k], ClockInstant(second_origin, k - 2, {1210}));
  // `+` added a whole BPM (1200 to 1210) and `<` takes off a tenth (1209); counting starts over
  // from clock 5.
  const Time third_origin = origin + t[5];
  for (uint64_t k = 6; k <= 8; ++k)
    EXPECT_EQ(origin + t[k], ClockInstant(third_origin, k - 5, {1209}));
  EXPECT_EQ(clock.TempoShown(), "120.9");
}

TEST_F(TempoClockTest, TheSpaceBarStopsAndContinuesWithNoClocksBetween) {
  sleeper.Type(origin + 30ms, " ");   // after clock 1
  sleeper.Type(origin + 900ms, " ");  // much later
  TempoClock clock = Clock({{1200}, false, 4, true});
  clock.Run();
  // The pause doesn't use up the count: two clocks go before it and two after, and the second FC
  // is the end of the run.
  EXPECT_EQ(Bytes(), "FA ccFC FB ccFC ");
  const std::vector<Duration> t = ClockTimes();
  // Continue sets a new origin. Clock 2, first due at 41.7 ms, goes at 900 ms and clock 3 one
  // period later, at 920.8 ms.
  EXPECT_EQ(t[2], 900ms) << "Continue, then the next clock at once";
  EXPECT_EQ(t[3] - t[2], ClockInstant(origin, 1, {1200}) - origin);
}

TEST_F(TempoClockTest, QEndsTheRunAsCtrlCDoesAndTheStopIsOwed) {
  // The `x` is no command and changes nothing. The run has no clock count, so only the `q` can end
  // it.
  sleeper.Type(origin + 30ms, "xq");
  TempoClock clock = Clock({{1200}, false, std::nullopt, true});
  const ProgramExit e = ExitOf([&] { clock.Run(); });
  EXPECT_EQ(e.status(), 130);
  EXPECT_EQ(clock.sent(), 2u);
  // Run leaves by the exit without sending FC itself; OwesStop tells the caller that the
  // instrument is still running.
  EXPECT_TRUE(clock.OwesStop());
  EXPECT_EQ(Bytes(), "FA cc");
}

// A connection that places messages at their instants, as JACK does: it wants each `lead`
// ahead, and notes each instant it is told of, and when.
class Placing final : public TimedSending {
 public:
  // Keeps a reference to the clock, which has to outlive this object.
  Placing(Duration lead, const Clock& clock) : lead_(lead), clock_(clock) {}
  Duration Lead() const override { return lead_; }
  void NextDueAt(Time due) override { told.emplace_back(due, clock_.Now()); }
  std::vector<std::pair<Time, Time>> told;  // the instant, and when it was told

 private:
  Duration lead_;
  const Clock& clock_;
};

class LeadTest : public TempoClockTest {
 protected:
  // Hides the fixture's function of the same name, which is not virtual, so tests on LeadTest get
  // a clock that sends through `placing`.
  TempoClock Clock(ClockRun run) { return TempoClock(r.pc, sleeper, placing, line, run); }
  Placing placing{10ms, r.clock};
};

TEST_F(LeadTest, EachClockIsGivenTheLeadAheadOfItsInstantWithIt) {
  TempoClock clock = Clock({{1200}, false, 48, true});
  clock.Run();
  EXPECT_EQ(Bytes(), "FA " + std::string(48, 'c') + "FC ");
  ASSERT_EQ(placing.told.size(), 1u + 48u) << "Start and every clock go with their instants";
  // The first instant is one lead after the run begins, so that even Start and clock 0 can be
  // given the full 10 ms ahead. Clock 1 is then due at 30.8 ms and given at 20.8.
  const Time first = origin + 10ms;
  EXPECT_EQ(placing.told[0], std::make_pair(first, origin)) << "Start with clock 0's instant";
  for (uint64_t k = 0; k < 48; ++k) {
    const Time instant = ClockInstant(first, k, {1200});
    EXPECT_EQ(placing.told[k + 1], std::make_pair(instant, instant - 10ms)) << k;
    EXPECT_EQ(ClockTimes()[k], instant - 10ms - origin) << k;
  }
  EXPECT_EQ(heard.back().second, heard[heard.size() - 2].second)
      << "Stop, given with no instant, right after the last clock";
}

TEST_F(LeadTest, AClockGivenLateStillGoesWithItsOwnInstant) {
  std::vector<Duration> lateness(6, 0ms);
  // Clock 3 is due at 72.5 ms and should be given at 62.5, but goes at 77.5. Clock 4 is not to be
  // given before 83.3 ms, so it has its whole lead again.
  lateness[2] = 15ms;  // clock 3 is given 5 ms after its instant
  sleeper.Late(lateness);
  TempoClock clock = Clock({{1200}, false, 6, false});
  clock.Run();
  const Time first = origin + 10ms;
  ASSERT_EQ(placing.told.size(), 6u);
  EXPECT_EQ(placing.told[3],
            std::make_pair(ClockInstant(first, 3, {1200}), ClockInstant(first, 3, {1200}) + 5ms));
  EXPECT_EQ(placing.told[4].first, ClockInstant(first, 4, {1200}));
  EXPECT_EQ(placing.told[4].second, ClockInstant(first, 4, {1200}) - 10ms) << "not carried on";
}

TEST_F(LeadTest, ContinueGoesWithTheInstantOfTheClockAfterIt) {
  sleeper.Type(origin + 40ms, " ");  // after clock 1 was given
  sleeper.Type(origin + 900ms, " ");
  TempoClock clock = Clock({{1200}, false, 4, true});
  clock.Run();
  EXPECT_EQ(Bytes(), "FA ccFC FB ccFC ");
  const Time resumed = origin + 900ms + 10ms;
  // Start, two clocks, Continue, two clocks. Neither Stop announces an instant, so Continue is at
  // index 3.
  ASSERT_EQ(placing.told.size(), 1u + 2u + 1u + 2u);
  EXPECT_EQ(placing.told[3], std::make_pair(resumed, origin + 900ms));
  EXPECT_EQ(placing.told[4].first, resumed);
  EXPECT_EQ(placing.told[5].first, ClockInstant(resumed, 1, {1200}));
}

}  // namespace
}  // namespace rx11
