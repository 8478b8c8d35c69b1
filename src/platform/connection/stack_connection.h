#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/connection/midi_connection.h"

namespace rx11 {

// A MIDI stack as --midi names it: `alsa:TEXT` (the ALSA sequencer) or `jack:TEXT`.
struct StackDevice {
  enum class Stack { kAlsa, kJack };
  Stack stack;
  std::string text;  // what follows the colon: picks the ports (see ChoosePorts)
};

// The stack `device` names; empty when it names none (a path, `sim`).
std::optional<StackDevice> ParseStackDevice(const std::string& device);

// Opens the one port to send to that `device` picks, where the run `sends`, and the one port to
// listen to that `listen` picks (see ChoosePorts; none: listen to nothing), through the stack's
// module, loaded now (see StackModule). No stack, no module or none of its libraries,
// no such port or several, or a port that is gone: exit_status::kMidiUnavailable, with a
// message naming the port and the cause. Once open, whatever the stack reports as lost or
// refused ends the program with exit_status::kMidiFailed.
std::unique_ptr<MidiConnection> OpenStackConnection(const std::string& device,
                                                    const StackDevice& where, bool sends,
                                                    const std::optional<std::string>& listen);

// Every port the program can use, grouped by client (see PortLines): `jack:CLIENT`, then
// `  jack:NAME (in)` for a port it can listen to, `(out)` for one it can send to; then each raw
// MIDI node's path with the name of its interface. A stack that is not there gets one line saying so, and a system with no
// port and no node at all the line `no MIDI ports or devices found`. Touches no MIDI device, and
// loads a stack's module only where the stack can be used.
std::vector<std::string> ListMidiPorts();

}  // namespace rx11
