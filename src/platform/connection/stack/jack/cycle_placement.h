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

// A timed message once placed: its JACK time (microseconds) and its frame.
struct PlacedInstant {
  uint64_t time;
  uint32_t frame;
};

// The frame a message due at JACK time `time` goes at. `mapped` is the server's own reckoning
// of that time's frame (jack_time_to_frames), `last` the timed message placed before it, if any.
// From one timed message to the next the frames go at the server's sample rate, `rate` frames
// a second, so that the spacing of a run of them is exact in frames, as the server and its
// other clients count time; the server's frames and the program's clock run apart by some parts
// in a million, so once the frame so reckoned is more than `slack` frames from `mapped`, the
// message goes at `mapped`.
uint32_t FrameOfInstant(const std::optional<PlacedInstant>& last, uint64_t time, uint32_t mapped,
                        uint32_t rate, uint32_t slack);

}  // namespace rx11
