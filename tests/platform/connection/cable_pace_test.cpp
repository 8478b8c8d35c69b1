#include "platform/connection/cable_pace.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/connection/midi_wire.h"
#include "support/fakes.h"

namespace rx11 {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using testing::FakeClock;

TEST(CablePace, HandsBytesOverAtMostKAheadOfTheCable) {
  FakeClock clock;
  CablePace pace(clock);
  const Time start = clock.Now();
  EXPECT_FALSE(pace.HandAt(64));
  pace.Handed(64);
  // 64 bytes on the cable for 20.48 ms: 64 more may follow once the cable's lead holds 128.
  EXPECT_EQ(pace.HandAt(64), start + 128 * kMidiWireByte - CablePace::kAhead);
  EXPECT_FALSE(pace.HandAt(4));
  clock.Set(start + 128 * kMidiWireByte - CablePace::kAhead);
  EXPECT_FALSE(pace.HandAt(64));
}

TEST(CablePace, TheCableCountsFromNowOnceItHasCarriedEverything) {
  FakeClock clock;
  CablePace pace(clock);
  pace.Handed(10);
  clock.Advance(milliseconds(500));
  const Time later = clock.Now();
  pace.Handed(10);
  EXPECT_EQ(pace.OnCableAt(), later + 10 * kMidiWireByte);
  clock.Advance(10 * kMidiWireByte - microseconds(1));
  EXPECT_TRUE(pace.OnCableAt());
  clock.Advance(microseconds(1));
  EXPECT_FALSE(pace.OnCableAt());
}

// A serial port slower than the cable, or held up by its flow control, still holds bytes once
// their time on the cable is over: it is asked again after the time of what it reports.
TEST(CablePace, ADeviceThatStillHoldsBytesIsWaitedFor) {
  FakeClock clock;
  size_t queued = 0;
  unsigned asked = 0;
  CablePace pace(clock, [&] {
    ++asked;
    return queued;
  });
  pace.Handed(20);
  EXPECT_EQ(pace.OnCableAt(), clock.Now() + 20 * kMidiWireByte);
  EXPECT_EQ(asked, 0u) << "the device is not asked while the cable is still busy";
  clock.Advance(20 * kMidiWireByte);
  queued = 5;
  EXPECT_EQ(pace.OnCableAt(), clock.Now() + 5 * kMidiWireByte);
  queued = 0;
  EXPECT_FALSE(pace.OnCableAt());
  EXPECT_EQ(asked, 2u);
}

}  // namespace
}  // namespace rx11
