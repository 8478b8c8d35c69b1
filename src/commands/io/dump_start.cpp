#include "commands/io/dump_start.h"

namespace rx11 {
namespace {

constexpr uint8_t kChannelBits = 0x0F;

bool Fits(size_t at, uint8_t byte) {
  switch (at) {
    case 1:
      return byte == message::kYamaha;
    case 2:
      return (byte & ~kChannelBits) == 0;
    default:
      return byte == message::FormatByte(message::Dump::kPatternSong) ||
             byte == message::FormatByte(message::Dump::kParameter);
  }
}

}  // namespace

// F0 begins a message wherever it stands: a message cut short by it is simply not a dump.
std::optional<message::Dump> DumpStart::Feed(uint8_t byte) {
  if (byte == message::kSysExStart) {
    bytes_[0] = byte;
    matched_ = 1;
    return std::nullopt;
  }
  if (matched_ == 0 || !Fits(matched_, byte)) {
    matched_ = 0;
    return std::nullopt;
  }
  bytes_[matched_++] = byte;
  if (matched_ < kLength) return std::nullopt;
  matched_ = 0;
  return byte == message::FormatByte(message::Dump::kParameter) ? message::Dump::kParameter
                                                                : message::Dump::kPatternSong;
}

}  // namespace rx11
