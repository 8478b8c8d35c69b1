#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rx11/frames.h"

namespace rx11::sim {

// The dump of `kind` on `channel` carrying `data` (message::DumpDataCount(kind) bytes, each
// below 80h), as the instrument sends it: F0 43 0n, the dump's type byte, the count of data
// bytes in two 7-bit bytes (high first), the data, a checksum and F7.
std::vector<uint8_t> MakeDump(message::Dump kind, uint8_t channel, std::span<const uint8_t> data);

// Whether `bytes` is a whole dump of `kind` with the kind's data count, on any channel; the
// checksum is not looked at.
bool IsDump(std::span<const uint8_t> bytes, message::Dump kind);

// Whether `bytes` is the request for a dump of `kind`, on any channel; the channel goes to
// `channel`.
bool IsDumpRequest(std::span<const uint8_t> bytes, message::Dump kind, uint8_t& channel);

}  // namespace rx11::sim
