#pragma once

#include <ostream>

#include "commands/tempo/tempo_clock.h"

namespace rx11 {

// The messages of `run` (which ends: its clocks are counted), each printed on `out` as the MIDI
// log writes it as soon as it is planned, at once rather than at the tempo: Start, the timing
// clocks, Stop. What it holds does not grow with the run, however many beats it has; it stops
// at the first write that fails, which the program's end reports.
void PrintClockRun(const ClockRun& run, std::ostream& out);

}  // namespace rx11
