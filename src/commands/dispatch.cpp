/*
 * Routes a resolved invocation to the code that runs its command family, and passes the exit
 * status back.
 */
#include "commands/dispatch.h"

#include "commands/bank/bank_commands.h"
#include "commands/control/control_commands.h"
#include "commands/tempo/tempo_command.h"
#include "commands/watch/monitor_command.h"
#include "commands/watch/probe_command.h"

namespace rx11 {

int RunCommand(const Invocation& inv, CommandPlace& place) {
  // Has to be tested before IsControlCommand, which also accepts kClock and would send a single
  // clock instead of running the tempo.
  if (inv.command == Command::kClock && inv.tempo) return RunTempoClock(inv, place);
  if (inv.command == Command::kProbe) return RunProbe(inv, place);
  if (inv.command == Command::kMonitor) return RunMonitor(inv, place);
  if (IsControlCommand(inv.command)) return RunControlCommand(inv, place);
  return RunBankCommand(inv, place);
}

}  // namespace rx11
