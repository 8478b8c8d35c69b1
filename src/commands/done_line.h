#pragma once

#include <string>

#include "commands/command_place.h"
#include "commands/invocation.h"

namespace rx11 {

// The line on `place.err` that says what a command did; -q silences it. Names in it come from
// the command line: the line is shown so that none of their bytes acts on the terminal.
void SayDone(CommandPlace& place, const Invocation& inv, const std::string& what);

}  // namespace rx11
