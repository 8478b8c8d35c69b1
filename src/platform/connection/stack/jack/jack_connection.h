#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/connection/midi_connection.h"
#include "platform/connection/stack_module.h"

namespace rx11 {

// A connection through JACK, by a client of the program's own (see JackMidiLink), to the ports
// `request` picks (see ChoosePorts). No server, no such port or several, or a port that is gone:
// exit_status::kMidiUnavailable with a message naming the port and the cause. Once open, the
// server stopping, a port going away or a message JACK cannot carry ends the program with
// exit_status::kMidiFailed.
std::unique_ptr<MidiConnection> OpenJackConnection(const StackRequest& request);

// --list-midi's lines for JACK (see PortLines), read through the same client that opens a
// connection, or one line saying why JACK cannot be used.
std::vector<std::string> ListJackPorts();

}  // namespace rx11
