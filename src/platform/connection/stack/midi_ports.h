#pragma once

#include <string>
#include <vector>

namespace rx11 {

// Which of a MIDI stack's ports `text` (what followed `jack:` or `alsa:` in --midi) names:
// - digits alone: the port of that number, counting from 0 in the order the stack lists them;
// - otherwise the port whose full name is `text`, or else the one port whose name contains it
//   (an empty `text` is in every name, so it picks the only port there is).
// Anything else ends the program with exit_status::kMidiUnavailable and a message that lists
// the candidates: every port when none fits, the ones that fit when several do. `device` is the
// connection as the user wrote it; `role` says what the ports are for ("to send to").
unsigned MatchPort(const std::vector<std::string>& names, const std::string& text,
                   const std::string& device, const std::string& role);

// The raw MIDI nodes present (/dev/snd/midiC*D*, /dev/midi*), sorted; each is a path --midi
// takes.
std::vector<std::string> RawMidiNodes();

}  // namespace rx11
