/*
 * Turns a setup file's parameter changes into a table of where the drums listen, which DrumAt then
 * searches for the drums a received note plays.
 */
#include "commands/watch/drum_places.h"

#include "rx11/frames.h"

namespace rx11 {

DrumPlaces PlacesOf(std::span<const ParameterSetting> changes) {
  DrumPlaces places{};
  for (uint8_t d = 0; d < kDrumCount; ++d) {
    places[d] = {kDefaultDrumChannel, static_cast<uint8_t>(kFirstDefaultNote + d), false};
  }
  for (const ParameterSetting& change : changes) {
    // The quotient picks a block of parameters and the remainder the drum in it, which relies on
    // both blocks starting at a multiple of kDrumCount.
    const uint8_t drum = change.parameter % kDrumCount;
    if (change.parameter / kDrumCount == message::kParamDrumChannel / kDrumCount) {
      places[drum].channel = change.value;
      places[drum].placed = true;
    } else if (change.parameter / kDrumCount == message::kParamDrumNote / kDrumCount) {
      places[drum].note = change.value;
      places[drum].placed = true;
    }
  }
  return places;
}

std::string DrumAt(const DrumPlaces& places, uint8_t channel, uint8_t note) {
  std::string names;
  for (uint8_t d = 0; d < kDrumCount; ++d) {
    const DrumPlace& place = places[d];
    // Without the test of `placed`, a drum still at its default note would be named too.
    if (!place.placed || place.channel != channel || place.note != note) continue;
    if (!names.empty()) names += '+';
    names += WrittenName(kDrumNames[d]);
  }
  return names;
}

}  // namespace rx11
