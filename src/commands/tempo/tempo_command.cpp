#include "commands/tempo/tempo_command.h"

#include <optional>
#include <string>

#include "commands/done_line.h"
#include "commands/tempo/tempo_clock.h"
#include "commands/tempo/tempo_dry_run.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/program_exit.h"
#include "rx11/frames.h"

namespace rx11 {
namespace {

// "96 timing clocks (4 beats)", "353 timing clocks (14 beats and 17 clocks)"
std::string Clocks(uint64_t count) {
  const uint64_t beats = count / kClocksPerBeat;
  const uint64_t rest = count % kClocksPerBeat;
  std::string text = std::to_string(count) + (count == 1 ? " timing clock (" : " timing clocks (");
  text += std::to_string(beats) + (beats == 1 ? " beat" : " beats");
  if (rest > 0) text += " and " + std::to_string(rest) + (rest == 1 ? " clock" : " clocks");
  return text + ")";
}

// "96 timing clocks (4 beats) at 120 BPM", with --start "Start, ... and Stop".
std::string ClocksAt(uint64_t count, const std::string& tempo, bool start) {
  const std::string clocks = Clocks(count) + " at " + tempo + " BPM";
  return start ? "Start, " + clocks + " and Stop" : clocks;
}

ClockRun RunOf(const Invocation& inv) {
  ClockRun run{*inv.tempo, inv.tempo_decimal, std::nullopt, inv.start};
  if (inv.beats) run.clocks = *inv.beats * kClocksPerBeat;
  return run;
}

// A dry run's messages are printed as they are planned, never held all at once.
int ClockDryRun(const ClockRun& run, const Invocation& inv, CommandPlace& place) {
  PrintClockRun(run, place.out);
  const std::string what = ClocksAt(*run.clocks, TempoText(run.tempo, run.decimal), run.start);
  SayDone(place, inv, "dry run: would send " + what + " to the RX11; nothing sent");
  return exit_status::kOk;
}

// Sends the Stop a run ended by a signal owes, and says how far it got.
[[noreturn]] void Stopped(const ProgramExit& e, Pc& pc, const TempoClock& clock) {
  bool stop_sent = false;
  if (clock.OwesStop()) {
    try {
      MpuSend(pc, message::kStop);
      stop_sent = true;
    } catch (const ProgramExit&) {
      // The device that cannot take the Stop now is not told to stop; the line says so.
    }
  }
  Fail(e.status(), "rx11: stopped after " + ClocksAt(clock.sent(), clock.TempoShown(), false) +
                       (stop_sent          ? "; sent Stop"
                        : clock.OwesStop() ? "; Stop not sent"
                                           : ""));
}

}  // namespace

int RunTempoClock(const Invocation& inv, CommandPlace& place) {
  const ClockRun run = RunOf(inv);
  if (inv.dry_run) return ClockDryRun(run, inv, place);
  Pc& pc = place.midi();
  MpuReset(pc);
  NoTempoLine no_line;
  TempoLine& line = place.tempo_line ? *place.tempo_line : no_line;
  TimedSending at_instants;
  TempoClock clock(pc, place.sleeper(), place.timing ? place.timing() : at_instants, line, run);
  try {
    clock.Run();
  } catch (const ProgramExit& e) {
    if (!IsSignalStatus(e.status())) throw;
    line.Ended();
    Stopped(e, pc, clock);
  }
  line.Ended();
  SayDone(place, inv,
          "sent " + ClocksAt(clock.sent(), clock.TempoShown(), run.start) + " to the RX11");
  return exit_status::kOk;
}

}  // namespace rx11
