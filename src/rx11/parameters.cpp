/*
 * Pure conversions from typed values to the parameter number and byte of one change; none checks a
 * range, so the caller must have done that.
 */
#include "rx11/parameters.h"

namespace rx11 {

// Channel 10 goes out as 9 (offset 1), note 36 as 36 (offset 0).
ParameterSetting DrumParameter(const DrumSetting& setting, uint8_t drum, uint8_t typed) {
  return {static_cast<uint8_t>(setting.parameter_base + drum),
          static_cast<uint8_t>(typed - setting.typed_offset)};
}

ParameterSetting TotalVolume(uint8_t typed) {
  return {message::kParamTotalVolume, typed};
}

ParameterSetting Instrument(uint8_t group, uint8_t variation) {
  return {static_cast<uint8_t>(message::kParamInstrument + group), variation};
}

ParameterSetting SysExAvailable() {
  return {message::kParamSysExAvailable, 0x00};
}

// Level 5 goes out as 5, or as 37 when accented; levels stay below 32, so the two cannot collide.
ParameterSetting Metronome(uint8_t level, bool accented) {
  return {message::kParamMetronome,
          static_cast<uint8_t>(accented ? level + kMetronomeAccent : level)};
}

}  // namespace rx11
