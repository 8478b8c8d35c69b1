/*
 * Tables for the two steps that time MIDI events against JACK's 32-bit frame counter.
 * FrameOfInstant turns a time in microseconds into a frame, and PlaceInCycle turns a frame into an
 * offset within a cycle, or no value if it belongs to a later one. Both have rows in which the
 * counter wraps.
 */
#include "platform/connection/stack/jack/cycle_placement.h"

#include <gtest/gtest.h>

namespace rx11 {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;  // stands for "a later cycle" in the table

TEST(PlaceInCycle, AtItsFrameInItsCycleAtOnceWhenPastLaterWhenAhead) {
  struct Case {
    const char* what;
    std::optional<uint32_t> due;
    uint32_t start;
    uint32_t earliest;
    uint32_t offset;
  };
  const Case cases[] = {
      {"its frame in the cycle", 1130, 1000, 0, 130},
      {"the cycle's first frame", 1000, 1000, 0, 0},
      {"the cycle's last frame", 1255, 1000, 0, 255},
      {"the next cycle's first frame", 1256, 1000, 0, kNone},
      {"far ahead", 90000, 1000, 0, kNone},
      {"past: at once", 999, 1000, 0, 0},
      {"no frame of its own: at once", std::nullopt, 1000, 0, 0},
      {"not before the message before it", 1010, 1000, 40, 40},
      {"no frame, after the message before it", std::nullopt, 1000, 200, 200},
      {"past, after the message before it", 500, 1000, 17, 17},
      {"the counter wrapped between the cycle and the instant", 20, 0xFFFFFF80, 0, 148},
      {"the counter wrapped: past", 0xFFFFFF00, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A cycle of 256 frames from 1000 covers 1000 to 1255, so 1256 has to wait. Across the wrap,
    // 20 - 0xFFFFFF80 is 148 modulo 2^32, while 0xFFFFFF00 - 10 reads as -266, which is past. The
    // earliest offset acts as a floor: 1010 would give 10, but 40 is taken.
    const std::optional<uint32_t> offset = PlaceInCycle(c.due, c.start, 256, c.earliest);
    if (c.offset == kNone) {
      EXPECT_FALSE(offset.has_value());
    } else {
      EXPECT_EQ(offset, c.offset);
    }
  }
}

TEST(FrameOfInstant, ARunKeepsTheSampleRateFromOneToTheNext) {
  const PlacedInstant last{1'000'000, 5000};  // at 1 s, frame 5000; 48 kHz
  struct Case {
    const char* what;
    std::optional<PlacedInstant> last;
    uint64_t time;
    uint32_t mapped;
    uint32_t frame;
  };
  const Case cases[] = {
      {"the first of a run: the server's reckoning", std::nullopt, 1'008'333, 5401, 5401},
      {"8333 us on: 400 frames on, whatever the reckoning says", last, 1'008'333, 5399, 5400},
      {"rounded to the nearest frame", last, 1'000'010, 5000, 5000},
      {"the reckoning as much as the slack away", last, 1'010'000, 5480 - 48, 5480},
      {"more than the slack away: the reckoning", last, 1'010'000, 5480 - 49, 5480 - 49},
      {"more than the slack the other way", last, 1'010'000, 5480 + 49, 5480 + 49},
      {"an instant before the last: the reckoning", last, 999'000, 4950, 4950},
      {"the frame counter wraps", PlacedInstant{0, 0xFFFFFF00}, 10'000, 224, 224},
      {"more than an hour on: the reckoning", last, 1'000'000 + (uint64_t{1} << 32), 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 10000 us after the last instant is 480 frames at 48 kHz, so 5480 is expected. A reckoning of
    // 5432 is within the slack of 48 and 5480 stands; 5431 is not, and is returned itself. From
    // 0xFFFFFF00 the same 480 frames wrap to 224.
    EXPECT_EQ(FrameOfInstant(c.last, c.time, c.mapped, 48000, 48), c.frame);
  }
}

}  // namespace
}  // namespace rx11
