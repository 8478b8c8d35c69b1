#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/connection/midi_connection.h"

namespace rx11 {

// The built-in simulated instrument behind `--midi sim`: answers both dump requests with a dump
// of its memory, takes dumps sent to it as its new memory, and accepts everything else. Replies
// leave at the MIDI wire rate on `clock`, or at once when `fast`.
std::unique_ptr<MidiConnection> MakeSimulatedRx11(const Clock& clock, bool fast);

}  // namespace rx11
