#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// The raw MIDI node that a name as `amidi -l` lists it stands for: hw:1,0,0 and hw:1,0 are card
// 1, device 0, /dev/snd/midiC1D0. The node opens the first of the device's subdevices that no
// other program holds (subdevice 0, unless one does), so a subdevice other than 0 cannot be
// reached through it: such a name, or an hw: name that is not of numbers, gets a `problem` in
// words that follow the name ("...: ").
struct HwNode {
  std::string path;
  std::string problem;  // empty when the name is a raw MIDI node's
};
// Empty for a name that does not begin with "hw:".
std::optional<HwNode> HwMidiNode(std::string_view name);

// "/dev/snd/midiC1D0   UM-ONE (card 1, device 0)", or the path alone.
std::string Listed(const MidiNode& node);

}  // namespace rx11
