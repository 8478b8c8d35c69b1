#include "rx11/frames.h"

namespace rx11 {
namespace message {

size_t DumpSize(Dump kind) {
  return kind == Dump::kPatternSong ? kPatternSongDumpSize : kParameterDumpSize;
}

ParameterChangeFrame ParameterChange(uint8_t channel, uint8_t parameter, uint8_t value) {
  return {kSysExStart,     kYamaha,   static_cast<uint8_t>(kParameterChangeBase + channel),
          kParameterGroup, parameter, value,
          kSysExEnd};
}

DumpRequestFrame DumpRequest(uint8_t channel, Dump kind) {
  // The dump's type byte: 7E asks for the pattern/song memory, 0B for the parameters.
  const uint8_t type = kind == Dump::kPatternSong ? 0x7E : 0x0B;
  return {kSysExStart, kYamaha, static_cast<uint8_t>(kDumpRequestBase + channel), type, kSysExEnd};
}

uint8_t ReaddressedDeviceByte(uint8_t stored, uint8_t channel) {
  // A dump carries its device number in the low four bits of the third byte; the high four
  // say what kind of message it is.
  return static_cast<uint8_t>((stored & 0xF0) | (channel & 0x0F));
}

}  // namespace message

}  // namespace rx11
