#pragma once

#include "commands/invocation.h"
#include "platform/host/command_line.h"

namespace rx11 {

// The program put together from its parts, for main: the menus on the user's terminal, a
// command without one, and the MIDI connection and log either way. Each returns the exit
// status or ends the program with ProgramExit.
int RunMenus(const CommandLine& cl, const Invocation& inv);
int RunCommandLine(const CommandLine& cl, const Invocation& inv);

}  // namespace rx11
