/*
 * Turns a settings, real-time, song or break command into a plan, the raw MIDI messages and a
 * phrase describing them, then sends or prints it. PlanOf builds the whole plan before
 * RunControlCommand looks at the dry-run flag or asks for the device, so both ways work from the
 * same bytes and a faulty setup file ends the program before the interface is touched. A real run
 * then resets the interface, sends the messages with the invocation's pause and reports what went
 * out.
 */
#include "commands/control/control_commands.h"

#include <string>
#include <vector>

#include "commands/control/control_plan.h"
#include "commands/control/setup_file.h"
#include "commands/done_line.h"
#include "commands/io/message_sending.h"
#include "commands/io/standard_streams.h"
#include "commands/io/syx_reader.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/program_exit.h"
#include "platform/text/printable.h"

namespace rx11 {
namespace {

using Message = std::vector<uint8_t>;

// Channels are held from 0 and shown from 1: channel 0 reads "channel 1".
std::string OnChannel(uint8_t channel) {
  return " on system-exclusive channel " + std::to_string(channel + 1);
}

std::string Changes(size_t count) {
  return std::to_string(count) + (count == 1 ? " parameter change" : " parameter changes");
}

// Copies a frame of whatever container type into the byte vector a plan holds, so breaks,
// parameter changes and song selects fit one list.
template <typename Frame>
Message MessageOf(const Frame& frame) {
  return Message(frame.begin(), frame.end());
}

// The break, then each change: what entering the parameter change menu and using it send.
ControlPlan SettingsPlan(uint8_t channel, const std::vector<ParameterSetting>& changes,
                         const std::string& from) {
  // The break has to stay first in the list, ahead of the changes; with no changes the plan is the
  // break alone.
  ControlPlan plan{{MessageOf(message::SysExBreak(channel))},
                   "the break and " + Changes(changes.size()) + from + OnChannel(channel)};
  for (const ParameterSetting& c : changes) {
    plan.messages.push_back(MessageOf(message::ParameterChange(channel, c.parameter, c.value)));
  }
  return plan;
}

ControlPlan RealTimePlan(uint8_t status, const std::string& name) {
  return {{Message{status}}, name + " (" + HexByte(status) + ")"};
}

ControlPlan PlanOf(const Invocation& inv, CommandPlace& place) {
  switch (inv.command) {
    case Command::kSet:
      return SettingsPlan(inv.channel, inv.settings, "");
    case Command::kApply:
      return SettingsPlan(inv.channel, ReadSetupFile(place.files, inv.setup_file),
                          " of " + Printable(InputName(inv.setup_file)));
    case Command::kStart:
      return RealTimePlan(message::kStart, "Start");
    case Command::kStop:
      return RealTimePlan(message::kStop, "Stop");
    case Command::kContinue:
      return RealTimePlan(message::kContinue, "Continue");
    case Command::kClock:
      return RealTimePlan(message::kTimingClock, "a timing clock");
    case Command::kSong: {
      // Built before the phrase so that the hex shown is read from the bytes that are sent.
      const Message select = MessageOf(message::SongSelect(inv.song));
      return {{select},
              "song select " + std::to_string(inv.song) + " (" + HexByte(select[0]) + " " +
                  HexByte(select[1]) + ")"};
    }
    case Command::kBreak:
      return {{MessageOf(message::SysExBreak(inv.channel))},
              "the system-exclusive break" + OnChannel(inv.channel)};
    default:
      break;
  }
  // Reached when IsControlCommand accepts a command that has no case above, so the two switches
  // must be kept in step.
  Fail(exit_status::kSoftware, "rx11: internal error: no messages for this command");
}

}  // namespace

bool IsControlCommand(Command command) {
  switch (command) {
    case Command::kSet:
    case Command::kApply:
    case Command::kStart:
    case Command::kStop:
    case Command::kContinue:
    case Command::kBreak:
    case Command::kSong:
    case Command::kClock:
      return true;
    default:
      return false;
  }
}

int RunControlCommand(const Invocation& inv, CommandPlace& place) {
  const ControlPlan plan = PlanOf(inv, place);
  if (inv.dry_run) return DryRun(plan, inv, place);
  Pc& pc = place.midi();
  MpuReset(pc);
  NoProgress quiet;
  SendMessages(pc, place.waiter(), plan.messages, inv.pause, quiet);
  SayDone(place, inv, "sent " + plan.what + " to the RX11");
  return exit_status::kOk;
}

}  // namespace rx11
