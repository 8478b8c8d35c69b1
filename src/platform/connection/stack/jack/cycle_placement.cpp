/*
 * Pure frame arithmetic on a counter that wraps at 32 bits: JackMidiLink::GiveOutgoing passes
 * FrameOfInstant's result to PlaceInCycle as `due`, and gets an offset or a wait.
 */
#include "platform/connection/stack/jack/cycle_placement.h"

#include <algorithm>
#include <cstdlib>

namespace rx11 {

std::optional<uint32_t> PlaceInCycle(std::optional<uint32_t> due, uint32_t start, uint32_t frames,
                                     uint32_t earliest) {
  if (!due) return earliest;
  // Unsigned subtraction survives the wrap: `due` 5 with `start` 4294967290 is 11 ahead.
  const int32_t ahead = static_cast<int32_t>(*due - start);
  if (ahead < 0) return earliest;
  if (static_cast<uint32_t>(ahead) >= frames) return std::nullopt;
  return std::max(static_cast<uint32_t>(ahead), earliest);
}

uint32_t FrameOfInstant(const std::optional<PlacedInstant>& last, uint64_t time, uint32_t mapped,
                        uint32_t rate, uint32_t slack) {
  // Beyond an hour or so the product below would leave 64 bits; such a gap is no run.
  constexpr uint64_t kLongestGap = uint64_t{1} << 32;
  if (!last || time < last->time || time - last->time >= kLongestGap) return mapped;
  // Half the divisor rounds to the nearest frame: 990 microseconds at 48000 give 48, not 47.
  const uint64_t frames = ((time - last->time) * rate + 500'000) / 1'000'000;
  const uint32_t reckoned = last->frame + static_cast<uint32_t>(frames);
  const int32_t apart = static_cast<int32_t>(reckoned - mapped);
  // Widened first, since std::abs of the lowest int32_t would overflow.
  return static_cast<uint32_t>(std::abs(static_cast<int64_t>(apart))) <= slack ? reckoned : mapped;
}

}  // namespace rx11
