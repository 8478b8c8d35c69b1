/*
 * Sends settings, song, break and real-time messages, and can also run a timing clock at a tempo.
 * RunControlCommand splits early: a clock with a tempo goes to RunTempoClock, and the rest become
 * a Plan of bytes and words through PlanOf. Dry runs of both kinds meet in DryRun, which prints a
 * Plan, so TempoPlan writes the tempo clock out as one. A live tempo clock has no such list:
 * TempoClock sends as it runs, and its count supplies the closing line, or the line Stopped writes
 * when a signal ends it.
 */
#include "commands/control_commands.h"

#include <string>
#include <vector>

#include "commands/message_sending.h"
#include "commands/setup_file.h"
#include "commands/tempo_clock.h"
#include "commands/syx_reader.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/connection/midi_log.h"
#include "platform/program_exit.h"
#include "platform/text/printable.h"

namespace rx11 {
namespace {

using Message = std::vector<uint8_t>;

// What a command sends, and those messages in words for the line that says what was sent.
struct Plan {
  std::vector<Message> messages;
  std::string what;
};

// The stored channel counts from 0 and the text from 1, so 15 is shown as 16.
std::string OnChannel(uint8_t channel) {
  return " on system-exclusive channel " + std::to_string(channel + 1);
}

std::string Changes(size_t count) {
  return std::to_string(count) + (count == 1 ? " parameter change" : " parameter changes");
}

template <typename Frame>
Message MessageOf(const Frame& frame) {
  return Message(frame.begin(), frame.end());
}

// The break, then each change: what entering the parameter change menu and using it send.
Plan SettingsPlan(uint8_t channel, const std::vector<ParameterSetting>& changes,
                  const std::string& from) {
  // The plan starts with the break as its sole message, and the loop appends after it, keeping the
  // order of the changes given.
  Plan plan{{MessageOf(message::SysExBreak(channel))},
            "the break and " + Changes(changes.size()) + from + OnChannel(channel)};
  for (const ParameterSetting& c : changes) {
    plan.messages.push_back(MessageOf(message::ParameterChange(channel, c.parameter, c.value)));
  }
  return plan;
}

Plan RealTimePlan(uint8_t status, const std::string& name) {
  return {{Message{status}}, name + " (" + HexByte(status) + ")"};
}

Plan PlanOf(const Invocation& inv, CommandPlace& place) {
  switch (inv.command) {
    case Command::kSet:
      return SettingsPlan(inv.channel, inv.settings, "");
    case Command::kApply:
      // ReadSetupFile ends the program on a faulty file, and this runs before the device is asked
      // for, so nothing has been sent by then.
      return SettingsPlan(inv.channel, ReadSetupFile(place.files, inv.setup_file),
                          " of " + Printable(inv.setup_file));
    case Command::kStart:
      return RealTimePlan(message::kStart, "Start");
    case Command::kStop:
      return RealTimePlan(message::kStop, "Stop");
    case Command::kContinue:
      return RealTimePlan(message::kContinue, "Continue");
    case Command::kClock:
      return RealTimePlan(message::kTimingClock, "a timing clock");
    case Command::kSong: {
      // The phrase quotes bytes 0 and 1 of this message, so the text and the message sent agree.
      const Message select = MessageOf(message::SongSelect(inv.song));
      return {{select}, "song select " + std::to_string(inv.song) + " (" + HexByte(select[0]) +
                            " " + HexByte(select[1]) + ")"};
    }
    case Command::kBreak:
      return {{MessageOf(message::SysExBreak(inv.channel))},
              "the system-exclusive break" + OnChannel(inv.channel)};
    default:
      break;
  }
  // A command accepted by IsControlCommand but given no case here ends the program with the
  // software status.
  Fail(exit_status::kSoftware, "rx11: internal error: no messages for this command");
}

void Say(CommandPlace& place, const Invocation& inv, const std::string& line) {
  if (!inv.quiet) place.err << "rx11: " << line << "\n";
}

int DryRun(const Plan& plan, const Invocation& inv, CommandPlace& place) {
  for (const Message& m : plan.messages) place.out << MidiLogLine(kSentPrefix, m);
  Say(place, inv, "dry run: would send " + plan.what + " to the RX11; nothing sent");
  return exit_status::kOk;
}

// "96 timing clocks (4 beats)", "353 timing clocks (14 beats and 17 clocks)"
std::string Clocks(uint64_t count) {
  // Whole beats and the remainder: with 24 clocks to a beat, 25 clocks give "1 beat and 1 clock",
  // and 24 give "1 beat" with no remainder named.
  const uint64_t beats = count / kClocksPerBeat;
  const uint64_t rest = count % kClocksPerBeat;
  std::string text = std::to_string(count) + (count == 1 ? " timing clock (" : " timing clocks (");
  text += std::to_string(beats) + (beats == 1 ? " beat" : " beats");
  if (rest > 0) text += " and " + std::to_string(rest) + (rest == 1 ? " clock" : " clocks");
  return text + ")";
}

// Needs `tempo` to be set. Without beats `clocks` stays empty, which is a run with no set end; 4
// beats at 24 clocks each give 96.
ClockRun RunOf(const Invocation& inv) {
  ClockRun run{*inv.tempo, inv.tempo_decimal, std::nullopt, inv.start};
  if (inv.beats) run.clocks = *inv.beats * kClocksPerBeat;
  return run;
}

// The messages of a tempo clock that ends, for a dry run: they go at once, not at the tempo.
Plan TempoPlan(const ClockRun& run) {
  // Needs `clocks` to hold a value, which is why a dry run of the tempo clock must be given its
  // beats. One beat with Start and Stop makes 26 messages: Start, 24 clocks, Stop.
  Plan plan;
  if (run.start) plan.messages.push_back({message::kStart});
  plan.messages.insert(plan.messages.end(), *run.clocks, Message{message::kTimingClock});
  if (run.start) plan.messages.push_back({message::kStop});
  plan.what = Clocks(*run.clocks) + " at " + TempoText(run.tempo, run.decimal) + " BPM";
  if (run.start) plan.what = "Start, " + plan.what + " and Stop";
  return plan;
}

// Sends the Stop a run ended by a signal owes, and says how far it got.
[[noreturn]] void Stopped(const ProgramExit& e, Pc& pc, const TempoClock& clock) {
  // Kept apart from OwesStop so that the closing line can tell three cases: Stop sent, Stop owed
  // but not sent, and no Stop owed.
  bool stop_sent = false;
  if (clock.OwesStop()) {
    try {
      // A failure here is swallowed so that the program still ends with the signal's status and
      // the count of clocks, not with the device's error.
      MpuSend(pc, message::kStop);
      stop_sent = true;
    } catch (const ProgramExit&) {
      // The device that cannot take the Stop now is not told to stop; the line says so.
    }
  }
  Fail(e.status(), "rx11: stopped after " + Clocks(clock.sent()) + " at " + clock.TempoShown() +
                       " BPM" + (stop_sent ? "; sent Stop" : clock.OwesStop() ? "; Stop not sent" : ""));
}

int RunTempoClock(const Invocation& inv, CommandPlace& place) {
  const ClockRun run = RunOf(inv);
  // Leaves before place.midi(), so a dry run asks for no device.
  if (inv.dry_run) return DryRun(TempoPlan(run), inv, place);
  Pc& pc = place.midi();
  MpuReset(pc);
  // Stands in when the place has no tempo line. It is declared before the clock, which is given a
  // reference to it, and so outlives it.
  NoTempoLine no_line;
  TempoLine& line = place.tempo_line ? *place.tempo_line : no_line;
  TempoClock clock(pc, place.sleeper(), line, run);
  try {
    clock.Run();
  } catch (const ProgramExit& e) {
    // Only an end by signal gets the Stop and the count; other failures go on unchanged.
    if (!IsSignalStatus(e.status())) throw;
    // The tempo line is ended before the closing text is written, here as on the normal way out
    // below.
    line.Ended();
    Stopped(e, pc, clock);
  }
  line.Ended();
  std::string said = Clocks(clock.sent()) + " at " + clock.TempoShown() + " BPM";
  if (run.start) said = "Start, " + said + " and Stop";
  Say(place, inv, "sent " + said + " to the RX11");
  return exit_status::kOk;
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
  // Must come before PlanOf, which knows the clock command only as a single timing clock.
  if (inv.command == Command::kClock && inv.tempo) return RunTempoClock(inv, place);
  const Plan plan = PlanOf(inv, place);
  if (inv.dry_run) return DryRun(plan, inv, place);
  Pc& pc = place.midi();
  MpuReset(pc);
  NoProgress quiet;
  SendMessages(pc, place.waiter(), plan.messages, inv.pause, quiet);
  Say(place, inv, "sent " + plan.what + " to the RX11");
  return exit_status::kOk;
}

}  // namespace rx11
