#pragma once

#include "commands/command_place.h"
#include "commands/invocation.h"

namespace rx11 {

// `clock --bpm`: the tempo clock run through the interface, or its messages printed at once in
// a dry run. A signal ends it with the Stop it owes and a line saying how many clocks went.
int RunTempoClock(const Invocation& inv, CommandPlace& place);

}  // namespace rx11
