#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "rx11/frames.h"

namespace rx11 {

// The values the parameter change menu and the commands send: each setting's range as the user
// types it and how a typed value becomes the byte sent. Both take them from here, so that a
// range is written once.
struct ValueRange {
  uint8_t lo;
  uint8_t hi;
  bool Holds(int32_t value) const { return value >= lo && value <= hi; }
};

// A per-drum setting: parameter `parameter_base` plus the drum index.
struct DrumSetting {
  std::string_view word;  // as a setting names it: "note"
  uint8_t parameter_base;
  ValueRange range;
  // Subtracted from the typed value: the instrument counts MIDI channels from 0, users from 1.
  uint8_t typed_offset;
};

// In the order of the parameter change menu's items 1-5.
inline constexpr std::array<DrumSetting, 5> kDrumSettings = {{
    {"channel", message::kParamDrumChannel, {1, 16}, 1},
    {"note", message::kParamDrumNote, {36, 99}, 0},
    {"level", message::kParamDrumLevel, {0, 31}, 0},
    {"accent", message::kParamDrumAccent, {0, 31}, 0},
    {"pan", message::kParamDrumPan, {1, 15}, 0},
}};

inline constexpr ValueRange kTotalVolumeRange = {0, 63};
inline constexpr ValueRange kMetronomeLevelRange = {0, 31};
// An accented metronome is sent as its level plus this.
inline constexpr uint8_t kMetronomeAccent = 32;

// One parameter change, as plain data: what the menus and the commands send for a setting.
struct ParameterSetting {
  uint8_t parameter;
  uint8_t value;
  bool operator==(const ParameterSetting&) const = default;
};

ParameterSetting DrumParameter(const DrumSetting& setting, uint8_t drum, uint8_t typed);
ParameterSetting TotalVolume(uint8_t typed);
ParameterSetting Instrument(uint8_t group, uint8_t variation);
ParameterSetting SysExAvailable();
ParameterSetting Metronome(uint8_t level, bool accented);

}  // namespace rx11
