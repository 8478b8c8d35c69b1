#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/connection/midi_connection.h"

namespace rx11 {

// Opens a MIDI byte-stream device for reading and writing without blocking: an ALSA raw MIDI
// node (by its path, or by its name as amidi -l lists it, hw:1,0,0), an OSS /dev/midi* node, a
// serial port or a pseudo terminal; messages name it by its path. A terminal device is put into
// raw 8-bit mode (its line speed left as it is) until the connection is destroyed. Bytes are
// handed to it at the pace of the MIDI cable behind it, on `clock`, and the end of a
// system-exclusive message counts as sent once it has left on the cable (and, on a serial
// port, the port's output has drained). Failing to open it ends the program with
// exit_status::kMidiUnavailable.
std::unique_ptr<MidiConnection> OpenMidiDevice(const std::string& name, const Clock& clock);

}  // namespace rx11
