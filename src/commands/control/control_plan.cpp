/*
 * Carries out a control plan's dry run: it writes the plan's messages as log lines and a closing
 * remark, without asking the place for a device.
 */
#include "commands/control/control_plan.h"

#include "commands/done_line.h"
#include "platform/connection/midi_log.h"
#include "platform/program_exit.h"

namespace rx11 {

int DryRun(const ControlPlan& plan, const Invocation& inv, CommandPlace& place) {
  for (const std::vector<uint8_t>& m : plan.messages) place.out << MidiLogLine(kSentPrefix, m);
  SayDone(place, inv, "dry run: would send " + plan.what + " to the RX11; nothing sent");
  return exit_status::kOk;
}

}  // namespace rx11
