#include "commands/tempo/tempo.h"

#include <gtest/gtest.h>

#include <chrono>

namespace rx11 {
namespace {

using std::chrono::nanoseconds;

const Time kOrigin{std::chrono::seconds(5000)};

nanoseconds After(uint64_t k, Tempo tempo) {
  return ClockInstant(kOrigin, k, tempo) - kOrigin;
}

TEST(ClockInstant, EachClockAtItsOwnInstantFromTheOrigin) {
  // 120 BPM: 48 clocks a second, 20.8333... ms apart.
  EXPECT_EQ(After(0, {1200}), nanoseconds(0));
  EXPECT_EQ(After(1, {1200}), nanoseconds(20'833'333));
  EXPECT_EQ(After(2, {1200}), nanoseconds(41'666'666));
  EXPECT_EQ(After(3, {1200}), nanoseconds(62'500'000));
  EXPECT_EQ(After(48, {1200}), nanoseconds(1'000'000'000));
  // 120.5 BPM: 60 / (24 x 120.5) s = 20.746887966... ms.
  EXPECT_EQ(After(1, {1205}), nanoseconds(20'746'887));
  EXPECT_EQ(After(241, {1205}), nanoseconds(5'000'000'000)) << "241 clocks are 10 beats and 1/24";
  EXPECT_EQ(After(24 * 1205, {1205}), nanoseconds(600'000'000'000)) << "1205 beats: 10 minutes";
  // The ends of the range.
  EXPECT_EQ(After(24, {200}), nanoseconds(3'000'000'000));
  EXPECT_EQ(After(24, {3000}), nanoseconds(200'000'000));
}

TEST(ClockInstant, NeverDriftsHoweverLongTheRun) {
  // A day at 120.5 BPM and a year at 300 land exactly, with no rounding carried from clock to
  // clock (the period to the nanosecond, 20.746887 ms, added clock after clock would be 4 ms
  // short after the day).
  EXPECT_EQ(After(24ull * 1205 * 6 * 24, {1205}), nanoseconds(86'400'000'000'000));
  const uint64_t year = 24ull * 300 * 60 * 24 * 365;
  EXPECT_EQ(After(year, {3000}), nanoseconds(365ull * 86'400'000'000'000));
  // Every instant is within a nanosecond below the exact one, and they never go back.
  for (uint64_t k = 9'999'000; k < 10'000'000; ++k) {
    const auto exact = static_cast<long double>(k) * 25e9L / 1205;
    const auto ns = static_cast<long double>(After(k, {1205}).count());
    ASSERT_LE(ns, exact);
    ASSERT_GT(ns, exact - 1);
    ASSERT_LT(After(k, {1205}), After(k + 1, {1205}));
  }
}

TEST(ParseTempo, DigitsWithAtMostOneDecimalFrom20To300) {
  EXPECT_EQ(ParseTempo("120"), (Tempo{1200}));
  EXPECT_EQ(ParseTempo("120.0"), (Tempo{1200}));
  EXPECT_EQ(ParseTempo("120.5"), (Tempo{1205}));
  EXPECT_EQ(ParseTempo("20"), (Tempo{200}));
  EXPECT_EQ(ParseTempo("300.0"), (Tempo{3000}));
  EXPECT_EQ(ParseTempo("0300"), (Tempo{3000}));
  EXPECT_EQ(ParseTempo("000000000000000000120.5"), (Tempo{1205}));
  for (const char* refused :
       {"19.9", "300.1", "120.55", "120.", ".5", "", "+120", "-20", "1e2", "120,5", " 120", "120 ",
        "$78", "99999", "120.5.1", "0x78", "4294967416"}) {
    EXPECT_FALSE(ParseTempo(refused)) << refused;
  }
}

TEST(Tempo, ShownAsGivenAndNudgedWithinItsRange) {
  EXPECT_EQ(TempoText({1205}, false), "120.5");
  EXPECT_EQ(TempoText({1200}, false), "120");
  EXPECT_EQ(TempoText({1200}, true), "120.0");
  EXPECT_EQ(Nudged({1200}, 10), (Tempo{1210}));
  EXPECT_EQ(Nudged({2995}, 10), (Tempo{3000}));
  EXPECT_EQ(Nudged({201}, -10), (Tempo{200}));
}

}  // namespace
}  // namespace rx11
