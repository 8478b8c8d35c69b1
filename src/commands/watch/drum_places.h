#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "rx11/drums.h"
#include "rx11/parameters.h"

namespace rx11 {

// Where a drum listens: its MIDI channel (0-based) and note. `placed`: a setup file gives it a
// channel or a note, so that the notes it plays can be named; what the file leaves out of a
// placed drum is the instrument's own (kDefaultDrumChannel, kFirstDefaultNote + its index).
struct DrumPlace {
  uint8_t channel;
  uint8_t note;
  bool placed;
};
using DrumPlaces = std::array<DrumPlace, kDrumCount>;

// The instrument's drums as it starts: all on MIDI channel 10, A-P on notes 36-51.
inline constexpr uint8_t kDefaultDrumChannel = 9;
inline constexpr uint8_t kFirstDefaultNote = 36;

// The places the parameter changes `changes` (a setup file's, in file order: a later one for a
// drum wins) leave the drums in.
DrumPlaces PlacesOf(std::span<const ParameterSetting> changes);

// The drum a note on `channel` (0-based) plays, by its name as a setup file writes it ("BD1",
// "HH-CLOSED"; "SD1+BD1" when placed drums share the note), so that it is one word; empty when
// no placed drum listens there.
std::string DrumAt(const DrumPlaces& places, uint8_t channel, uint8_t note);

}  // namespace rx11
