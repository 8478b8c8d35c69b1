#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "rx11/frames.h"

namespace rx11 {

// Finds where a dump of the RX11 begins among whatever else arrives (notes, other
// system-exclusive messages, stray data): F0 43, a device byte 00-0F and a kind's format byte,
// the four bytes that tell a dump apart before its count bytes. Fed the bytes MpuReceive
// returns, so that no real-time byte stands among them.
class DumpStart {
 public:
  static constexpr size_t kLength = 4;

  // Takes the next byte received; returns the kind of the dump whose first four bytes it ends.
  std::optional<message::Dump> Feed(uint8_t byte);

  // The four bytes of the dump Feed last found.
  const std::array<uint8_t, kLength>& bytes() const { return bytes_; }

 private:
  std::array<uint8_t, kLength> bytes_{};
  size_t matched_ = 0;
};

}  // namespace rx11
