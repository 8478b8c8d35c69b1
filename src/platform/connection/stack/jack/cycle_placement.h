#pragma once

#include <cstdint>
#include <optional>

namespace rx11 {

// Where a message goes in the process cycle that begins at frame `start` and lasts `frames`
// frames: at `due`, the frame it is due at, when that falls in the cycle; at once (the
// cycle's first frame) when it is past or the message has no frame of its own; none when it
// falls in a later cycle, where it is to wait, and every message behind it with it. Never
// before `earliest`, the offset of the message before it in the cycle, so that messages keep
// their order. The result is an offset into the cycle. Frame counters are JACK's, 32 bits that
// wrap around: `due` counts as ahead of `start` when it is less than 2^31 frames ahead.
std::optional<uint32_t> PlaceInCycle(std::optional<uint32_t> due, uint32_t start, uint32_t frames,
                                     uint32_t earliest);

}  // namespace rx11
