#pragma once

#include <cstdint>
#include <vector>

#include "rx11/frames.h"

namespace rx11::sim {

// The memory the simulated instrument starts every run with: a complete, valid dump of `kind`
// on channel 1, the same bytes each time.
std::vector<uint8_t> InitialDump(message::Dump kind);

}  // namespace rx11::sim
