#pragma once

#include "commands/command_place.h"
#include "commands/invocation.h"

namespace rx11 {

// Runs the command `inv` names, in the family it belongs to, and returns the exit status (0);
// every failure ends the program with a message and the status of its kind.
int RunCommand(const Invocation& inv, CommandPlace& place);

}  // namespace rx11
