#include "platform/connection/stack/jack/cycle_placement.h"

#include <algorithm>

namespace rx11 {

std::optional<uint32_t> PlaceInCycle(std::optional<uint32_t> due, uint32_t start, uint32_t frames,
                                     uint32_t earliest) {
  if (!due) return earliest;
  const int32_t ahead = static_cast<int32_t>(*due - start);
  if (ahead < 0) return earliest;
  if (static_cast<uint32_t>(ahead) >= frames) return std::nullopt;
  return std::max(static_cast<uint32_t>(ahead), earliest);
}

}  // namespace rx11
