/*
 * Builds whole dumps for the simulated instrument and recognises the dumps and dump requests sent
 * to it. Both tests ignore which channel a message is for; IsDumpRequest reports it, and the
 * caller of IsDump reads it from the device byte.
 */
#include "sim/dump_image.h"

#include <algorithm>
#include <array>

namespace rx11::sim {
namespace {

constexpr uint8_t kDeviceMask = 0x0F;
constexpr uint8_t kSevenBits = 0x7F;

}  // namespace

std::vector<uint8_t> MakeDump(message::Dump kind, uint8_t channel, std::span<const uint8_t> data) {
  // The count comes from the kind, not from `data`, so data of another length would contradict its
  // own header.
  const size_t count = message::DumpDataCount(kind);
  const std::array<uint8_t, message::kDumpDataStart> header = {
      message::kSysExStart,
      message::kYamaha,
      static_cast<uint8_t>(channel & kDeviceMask),
      message::FormatByte(kind),
      static_cast<uint8_t>(count >> 7),
      static_cast<uint8_t>(count & kSevenBits)};
  // The two extra bytes are the checksum and the end byte.
  std::vector<uint8_t> dump(header.size() + data.size() + 2);
  std::copy(header.begin(), header.end(), dump.begin());
  std::copy(data.begin(), data.end(), dump.begin() + message::kDumpDataStart);
  dump[dump.size() - 2] = message::DumpChecksum(data);
  dump.back() = message::kSysExEnd;
  return dump;
}

bool IsDump(std::span<const uint8_t> bytes, message::Dump kind) {
  return message::IsFramedDump(bytes, kind) && message::HasDumpCount(bytes, kind);
}

bool IsDumpRequest(std::span<const uint8_t> bytes, message::Dump kind, uint8_t& channel) {
  // A message this short has no device byte to read.
  if (bytes.size() <= message::kDeviceByte) return false;
  const uint8_t device = bytes[message::kDeviceByte];
  if ((device & ~kDeviceMask) != message::kDumpRequestBase) return false;
  // Rebuilds the request for the channel found and compares it whole, so a wrong length or any
  // other differing byte fails; `channel` is written only on a match.
  const message::DumpRequestFrame request = message::DumpRequest(device & kDeviceMask, kind);
  if (!std::equal(bytes.begin(), bytes.end(), request.begin(), request.end())) return false;
  channel = device & kDeviceMask;
  return true;
}

}  // namespace rx11::sim
