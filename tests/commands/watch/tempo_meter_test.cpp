/*
 * Checks how the arrival times of MIDI timing clocks become a tempo line and a stop line. The
 * tests hand the meter instants of their own making, so nothing here waits. Clock() may return a
 * line, StopDue() tells when the silence will have lasted a beat, and Stop() gives the closing
 * line and readies the meter for a new run.
 */
#include "commands/watch/tempo_meter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rx11 {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

const Time kStart{std::chrono::seconds(100)};

// Feeds `count` clocks from `at`, `period` apart; returns the lines they gave and moves `at`
// to the next clock's instant.
std::vector<std::string> Clocks(TempoMeter& meter, Time& at, int count, Duration period) {
  std::vector<std::string> lines;
  for (int k = 0; k < count; ++k) {
    if (std::optional<std::string> line = meter.Clock(at)) lines.push_back(*line);
    // Moves on after the last clock too, so that clock afterwards lies at `at` - `period`.
    at += period;
  }
  return lines;
}

// 60 s / (24 x BPM)
Duration Period(double bpm) {
  // 120 BPM gives 20.83 ms. The cast cuts off the fraction of a tick, so 24 periods can fall
  // slightly short of a beat.
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(2.5 / bpm));
}

TEST(TempoMeter, TheTempoIsSaidOnceTheFirstBeatIsComplete) {
  TempoMeter meter;
  Time at = kStart;
  // A beat has 24 intervals; 24 clocks span 23 of them, and the 25th clock completes it.
  EXPECT_EQ(Clocks(meter, at, 24, Period(120)), std::vector<std::string>{});
  EXPECT_EQ(Clocks(meter, at, 1, Period(120)), std::vector<std::string>{"clock 120.0 BPM"});
  EXPECT_EQ(Clocks(meter, at, 200, Period(120)), std::vector<std::string>{})
      << "a steady tempo is said once";
}

TEST(TempoMeter, AMoveOfHalfABeatAMinuteOrMoreIsSaidAgain) {
  TempoMeter meter;
  Time at = kStart;
  Clocks(meter, at, 25, Period(120));
  EXPECT_EQ(Clocks(meter, at, 48, Period(120.4)), std::vector<std::string>{})
      << "0.4 BPM is no move";
  const std::vector<std::string> faster = Clocks(meter, at, 48, Period(121));
  ASSERT_FALSE(faster.empty());
  // Lines on the way from one tempo to the next are allowed, but the last one has to give the
  // settled tempo.
  EXPECT_EQ(faster.back(), "clock 121.0 BPM");
  const std::vector<std::string> slower = Clocks(meter, at, 48, Period(90.5));
  ASSERT_FALSE(slower.empty());
  EXPECT_EQ(slower.back(), "clock 90.5 BPM");
}

TEST(TempoMeter, AWobbleOfAMillisecondAClockIsNoMove) {
  TempoMeter meter;
  Time at = kStart;
  std::vector<std::string> lines;
  for (int k = 0; k < 24 * 20; ++k) {
    // The gaps alternate between 22.83 and 18.83 ms, but clocks 24 apart are shifted the same way,
    // so a beat still measures 500 ms.
    const Time wobbled = at + (k % 2 ? milliseconds(1) : milliseconds(-1));
    if (std::optional<std::string> line = meter.Clock(wobbled)) lines.push_back(*line);
    at += Period(120);
  }
  EXPECT_EQ(lines.size(), 1u);
}

TEST(TempoMeter, ClocksStopABeatAfterTheLastOne) {
  TempoMeter meter;
  EXPECT_FALSE(meter.StopDue()) << "no clocks, no wake-up";
  Time at = kStart;
  Clocks(meter, at, 49, Period(120));
  const Time last = at - Period(120);
  ASSERT_TRUE(meter.StopDue());
  EXPECT_LE(*meter.StopDue() - (last + milliseconds(500)), microseconds(1));
  EXPECT_GE(*meter.StopDue() - (last + milliseconds(500)), microseconds(-1));
  EXPECT_EQ(meter.Stop(), "clock stopped");
  EXPECT_FALSE(meter.StopDue());
  at += std::chrono::seconds(5);
  EXPECT_EQ(Clocks(meter, at, 25, Period(90)), std::vector<std::string>{"clock 90.0 BPM"})
      << "a new run is said as it begins";
}

TEST(TempoMeter, ARunShorterThanABeatSaysHowManyCame) {
  TempoMeter meter;
  meter.Clock(kStart);
  EXPECT_EQ(meter.StopDue(), kStart + TempoMeter::kLongestBeat) << "one clock tells no tempo";
  EXPECT_EQ(TempoMeter::kLongestBeat, std::chrono::seconds(3));
  EXPECT_EQ(meter.Stop(), "clock stopped after 1 timing clock");
  Time at = kStart;
  // The count starts again after Stop(), so it comes to five and not six. The last clock is at 40
  // ms, and 24 intervals of 10 ms make the 240.
  Clocks(meter, at, 5, milliseconds(10));
  EXPECT_EQ(meter.StopDue(), kStart + milliseconds(40) + milliseconds(240))
      << "a beat at the tempo of the clocks so far";
  EXPECT_EQ(meter.Stop(), "clock stopped after 5 timing clocks");
}

TEST(TempoMeter, ClocksTakenAtOneInstantSayNoTempo) {
  TempoMeter meter;
  Time at = kStart;
  // 30 clocks are more than a beat, but with no time between them there is nothing to work out a
  // tempo from.
  EXPECT_EQ(Clocks(meter, at, 30, Duration::zero()), std::vector<std::string>{});
}

}  // namespace
}  // namespace rx11
