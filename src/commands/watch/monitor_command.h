#pragma once

#include "commands/command_place.h"
#include "commands/invocation.h"

namespace rx11 {

// `monitor [--setup FILE]`: every message that arrives at MIDI IN as a line on standard output,
// written as it comes (MonitorLine), timing clocks as their tempo (TempoMeter), the drums the
// setup file places named. It sends nothing, and sleeps until a byte arrives or a run of clocks
// is due to count as stopped. Ctrl-C is its end: 0; another signal ends it with its status, a
// standard output that takes no more with exit_status::kIoError.
int RunMonitor(const Invocation& inv, CommandPlace& place);

}  // namespace rx11
