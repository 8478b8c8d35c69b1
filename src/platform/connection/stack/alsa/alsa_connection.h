#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/connection/midi_connection.h"
#include "platform/connection/stack_module.h"

namespace rx11 {

// A connection through the ALSA sequencer, reached through RtMidi, to the ports `request` picks
// (see ChoosePorts). No sequencer, no such port or several: exit_status::kMidiUnavailable with a message naming the
// port and the cause. Once open, whatever the sequencer reports as lost or refused ends the
// program with exit_status::kMidiFailed.
std::unique_ptr<MidiConnection> OpenAlsaConnection(const StackRequest& request);

// --list-midi's lines for the ALSA sequencer (see PortLines), or one line saying why it cannot
// be used.
std::vector<std::string> ListAlsaPorts();

}  // namespace rx11
