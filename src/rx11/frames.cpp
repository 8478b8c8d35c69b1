/*
 * Builds the byte frames meant for the instrument and judges whether a block of bytes is a bulk
 * dump. The builders only fill fixed arrays; sending is left to the caller. StateOfDump checks the
 * frame first, because the count and checksum helpers index the bytes without looking at their
 * size.
 */
#include "rx11/frames.h"

#include <algorithm>

namespace rx11 {
namespace message {

size_t DumpSize(Dump kind) {
  return kind == Dump::kPatternSong ? kPatternSongDumpSize : kParameterDumpSize;
}

// The channel is added without a mask, so it must be 0-15: 16 would carry into the high four bits
// and change the kind of message.
ParameterChangeFrame ParameterChange(uint8_t channel, uint8_t parameter, uint8_t value) {
  return {kSysExStart,     kYamaha,   static_cast<uint8_t>(kParameterChangeBase + channel),
          kParameterGroup, parameter, value,
          kSysExEnd};
}

ParameterChangeFrame SysExBreak(uint8_t channel) {
  return ParameterChange(channel, kParamBreak, 0x00);
}

SongSelectFrame SongSelect(uint8_t song) {
  return {kSongSelect, song};
}

uint8_t FormatByte(Dump kind) {
  return kind == Dump::kPatternSong ? 0x7E : 0x0B;
}

bool IsFramedDump(std::span<const uint8_t> bytes, Dump kind) {
  constexpr uint8_t kHighestDevice = 0x0F;
  constexpr uint8_t kHighestData = 0x7F;
  // The size comes first, since the indexing and back() below rely on it.
  if (bytes.size() != DumpSize(kind)) return false;
  if (bytes[0] != kSysExStart || bytes[1] != kYamaha) return false;
  if (bytes[kDeviceByte] > kHighestDevice || bytes[kFormatByte] != FormatByte(kind)) return false;
  if (bytes.back() != kSysExEnd) return false;
  return std::all_of(bytes.begin() + kFormatByte + 1, bytes.end() - 1,
                     [](uint8_t b) { return b <= kHighestData; });
}

size_t DumpDataCount(Dump kind) {
  constexpr size_t kFrameBytes = 8;  // F0 43 0n format, two count bytes, checksum, F7
  return DumpSize(kind) - kFrameBytes;
}

// The unsigned negation wraps but keeps the low seven bits right: a sum of 200 gives 56, and
// together they make 256.
uint8_t DumpChecksum(std::span<const uint8_t> data) {
  constexpr unsigned kSevenBits = 0x7F;
  unsigned sum = 0;
  for (uint8_t b : data) sum += b;
  return static_cast<uint8_t>(-sum & kSevenBits);
}

uint8_t NeededChecksum(std::span<const uint8_t> dump) {
  // Leaves out the six bytes before the data and the checksum and F7 after them.
  return DumpChecksum(dump.subspan(kDumpDataStart, dump.size() - kDumpDataStart - 2));
}

bool HasDumpCount(std::span<const uint8_t> dump, Dump kind) {
  const size_t count = DumpDataCount(kind);
  // For a pattern/song dump 8210 - 8 = 8202, which is 64 * 128 + 10, hence 40 0A.
  return dump[kCountHighByte] == (count >> 7) && dump[kCountLowByte] == (count & 0x7F);
}

DumpState StateOfDump(std::span<const uint8_t> bytes, Dump kind) {
  if (!IsFramedDump(bytes, kind)) return DumpState::kNotWhole;
  const bool summed = bytes[bytes.size() - 2] == NeededChecksum(bytes);
  return HasDumpCount(bytes, kind) && summed ? DumpState::kWhole : DumpState::kDamaged;
}

bool IsWholeDump(std::span<const uint8_t> bytes, Dump kind) {
  return StateOfDump(bytes, kind) == DumpState::kWhole;
}

DumpRequestFrame DumpRequest(uint8_t channel, Dump kind) {
  return {kSysExStart, kYamaha, static_cast<uint8_t>(kDumpRequestBase + channel), FormatByte(kind),
          kSysExEnd};
}

// A stored 03 with channel 5 becomes 05.
uint8_t ReaddressedDeviceByte(uint8_t stored, uint8_t channel) {
  // A dump carries its device number in the low four bits of the third byte; the high four
  // say what kind of message it is.
  return static_cast<uint8_t>((stored & 0xF0) | (channel & 0x0F));
}

}  // namespace message

}  // namespace rx11
