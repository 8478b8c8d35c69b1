#pragma once

#include "commands/command_place.h"
#include "commands/invocation.h"

namespace rx11 {

// The commands of the bank file and .syx files: list, export, import, backup, restore, receive
// and send. Runs one of them and returns the exit status (0); every failure ends the program
// with a message and the status of its kind.
int RunBankCommand(const Invocation& inv, CommandPlace& place);

}  // namespace rx11
