/*
 * Hands control commands to RunControlCommand and every other command to RunBankCommand, returning
 * the exit status it gets.
 */
#include "commands/commands.h"

#include "commands/bank_commands.h"
#include "commands/control_commands.h"

namespace rx11 {

int RunCommand(const Invocation& inv, CommandPlace& place) {
  if (IsControlCommand(inv.command)) return RunControlCommand(inv, place);
  return RunBankCommand(inv, place);
}

}  // namespace rx11
