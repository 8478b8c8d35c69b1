/*
 * Ends the program through Fail with a line naming the device: kMidiUnavailable when it cannot be
 * opened or does not respond, kMidiFailed when it breaks in use.
 */
#include "platform/connection/midi_connection.h"

#include "platform/program_exit.h"

namespace rx11 {

void MidiUnavailable(const std::string& device, const std::string& cause) {
  Fail(exit_status::kMidiUnavailable, "rx11: cannot open MIDI device " + device + ": " + cause);
}

void MidiNotResponding(const std::string& device) {
  Fail(exit_status::kMidiUnavailable, "rx11: MIDI device " + device + " is not responding");
}

void MidiFailed(const std::string& device, const std::string& cause) {
  Fail(exit_status::kMidiFailed, "rx11: MIDI device " + device + " failed: " + cause);
}

}  // namespace rx11
