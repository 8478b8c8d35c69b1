#pragma once

#include <string>
#include <vector>

namespace rx11 {

// A raw MIDI node that --midi takes as a path, with the name the system gives its interface.
struct MidiNode {
  std::string path;  // "/dev/snd/midiC1D0"
  std::string name;  // "UM-ONE (card 1, device 0)"; empty when the system gives none
};

// The raw MIDI nodes present, ALSA's /dev/snd/midiC*D* and OSS's /dev/midi*, sorted by path,
// each named from /proc/asound. `root` is put before every path looked at (tests lay out a
// tree of their own); the paths returned are without it.
std::vector<MidiNode> RawMidiNodes(const std::string& root = "");

// "/dev/snd/midiC1D0   UM-ONE (card 1, device 0)", or the path alone.
std::string Listed(const MidiNode& node);

}  // namespace rx11
