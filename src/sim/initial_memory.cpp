#include "sim/initial_memory.h"

#include <array>

#include "sim/dump_image.h"

namespace rx11::sim {
namespace {

constexpr size_t kDrums = 16;
constexpr size_t kStepsPerBar = 16;

// One bar of sixteen steps, as accent-and-hit levels (0 silent, 1 hit, 2 accented), for the
// drums of kBeatDrums: a kick, a snare, closed and open hi-hats.
constexpr std::array<size_t, 4> kBeatDrums = {3, 0, 12, 4};  // BD1, SD1, HH CLOSED, HH OPEN
constexpr std::array<std::array<uint8_t, kStepsPerBar>, 4> kBeat = {{
    {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1},
    {2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
}};

// The pattern memory: a few patterns of the beat, each one bar for every drum, with a
// variation in each (a drum shifted by the pattern's number); the rest of the memory empty.
std::vector<uint8_t> PatternSongData() {
  std::vector<uint8_t> data(message::DumpDataCount(message::Dump::kPatternSong), 0);
  constexpr size_t kPatterns = 8;
  constexpr size_t kPatternBytes = kDrums * kStepsPerBar;
  for (size_t p = 0; p < kPatterns; ++p) {
    for (size_t row = 0; row < kBeat.size(); ++row) {
      const size_t drum = kBeatDrums[row];
      for (size_t step = 0; step < kStepsPerBar; ++step) {
        const size_t from = (step + (row == 1 ? p : 0)) % kStepsPerBar;
        data[p * kPatternBytes + drum * kStepsPerBar + step] = kBeat[row][from];
      }
    }
  }
  // The song: the patterns in order, each played twice, then the end mark 7F.
  const size_t song = kPatterns * kPatternBytes;
  for (size_t i = 0; i < 2 * kPatterns; ++i) data[song + i] = static_cast<uint8_t>(i / 2);
  data[song + 2 * kPatterns] = 0x7F;
  return data;
}

// The drum parameters: for each drum its MIDI channel (10), note (36 up), instrument level,
// accent level and pan (spread from left to right), then the total volume.
std::vector<uint8_t> ParameterData() {
  std::vector<uint8_t> data(message::DumpDataCount(message::Dump::kParameter), 0);
  constexpr uint8_t kChannel10 = 9;
  constexpr uint8_t kFirstNote = 36;
  constexpr uint8_t kLevel = 0x1F;
  constexpr uint8_t kAccent = 0x18;
  for (size_t drum = 0; drum < kDrums; ++drum) {
    data[drum] = kChannel10;
    data[kDrums + drum] = static_cast<uint8_t>(kFirstNote + drum);
    data[2 * kDrums + drum] = kLevel;
    data[3 * kDrums + drum] = kAccent;
    data[4 * kDrums + drum] = static_cast<uint8_t>(1 + drum * 14 / (kDrums - 1));  // pan 1-15
  }
  data[5 * kDrums] = 0x3F;
  return data;
}

}  // namespace

std::vector<uint8_t> InitialDump(message::Dump kind) {
  const std::vector<uint8_t> data =
      kind == message::Dump::kPatternSong ? PatternSongData() : ParameterData();
  return MakeDump(kind, 0, data);
}

}  // namespace rx11::sim
