#include "wiring.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "commands/dispatch.h"
#include "commands/io/progress.h"
#include "commands/tempo/tempo_line.h"
#include "platform/clock.h"
#include "platform/connection/midi_device.h"
#include "platform/connection/midi_log.h"
#include "platform/connection/stack_connection.h"
#include "platform/host/file_system.h"
#include "platform/host/signals.h"
#include "platform/host/standard_descriptors.h"
#include "platform/mpu401/mpu401.h"
#include "platform/pc/pc.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_console.h"
#include "platform/program_exit.h"
#include "platform/terminal/live_keys.h"
#include "platform/terminal/no_terminal.h"
#include "platform/terminal/poll_waiter.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_type.h"
#include "platform/text/printable.h"
#include "rx11/program.h"
#include "sim/simulated_rx11.h"

namespace rx11 {
namespace {

std::string MidiDeviceName(const CommandLine& cl) {
  if (cl.midi) return *cl.midi;
  const char* from_env = std::getenv("RX11_MIDI");
  if (from_env && *from_env) return from_env;
  return "sim";
}

// What a run listens to through a MIDI stack: the port --midi-in names (the prefix of that
// stack may stand before it), else the port --midi names; nothing for a run that only sends.
// --midi-in with a device that is no stack, or with the other stack's prefix, is a bad command
// line.
std::optional<std::string> ListenText(const Invocation& inv, const std::string& device) {
  const std::optional<StackDevice> stack = ParseStackDevice(device);
  if (inv.midi_in && !stack) {
    Fail(exit_status::kUsage,
         "rx11: --midi-in goes with --midi alsa:TEXT or jack:TEXT, not " + Printable(device));
  }
  if (!stack || !ListensToMidi(inv)) return std::nullopt;
  if (!inv.midi_in) return stack->text;
  const std::optional<StackDevice> named = ParseStackDevice(*inv.midi_in);
  if (!named) return inv.midi_in;
  if (named->stack != stack->stack) {
    Fail(exit_status::kUsage,
         "rx11: --midi-in names a port of the stack --midi names, not " + Printable(*inv.midi_in));
  }
  return named->text;
}

std::unique_ptr<MidiConnection> OpenConnection(const std::string& device, bool sends,
                                               const std::optional<std::string>& listen,
                                               const Clock& clock) {
  if (IsSimulatedDevice(device)) {
    const char* fast = std::getenv("RX11_SIM_FAST");
    return OpenSimulatedRx11(device, clock, fast && std::string(fast) == "1");
  }
  if (auto stack = ParseStackDevice(device)) {
    return OpenStackConnection(device, *stack, sends, listen);
  }
  return OpenMidiDevice(device, clock);
}

// The MIDI side of a run: the command line's MIDI options are checked first, and the log is
// opened before the device, so that a log that cannot be written is refused before any device
// is touched.
class MidiSide {
 public:
  MidiSide(const CommandLine& cl, const Invocation& inv, const Clock& clock)
      : device_(MidiDeviceName(cl)),
        sends_(SendsMidi(inv)),
        listen_(ListenText(inv, device_)),
        clock_(clock) {
    if (cl.midi_log) log_.emplace(OpenMidiLog(*cl.midi_log));
    // Before a connection starts a MIDI library's threads: they inherit the blocked signals,
    // so that every signal reaches the main thread.
    InstallSignalHandlers();
  }

  // At the program's normal end: what was sent leaves the program before it says it is done.
  void Finish() {
    if (midi_) midi_->Finish();
  }

  // The connection Open made.
  MidiConnection& Connection() { return *midi_; }

  MidiConnection& Open() {
    std::unique_ptr<MidiConnection> midi = OpenConnection(device_, sends_, listen_, clock_);
    AcceptSignals();
    if (log_) midi = std::make_unique<LoggedConnection>(std::move(midi), std::move(*log_));
    midi_ = std::move(midi);
    return *midi_;
  }

 private:
  const std::string device_;
  const bool sends_;  // through a MIDI stack, a port to send to is opened only for a run that sends
  const std::optional<std::string> listen_;
  const Clock& clock_;
  std::optional<MidiLogFile> log_;
  std::unique_ptr<MidiConnection> midi_;
};

// What the bank file's writes had to say, once the terminal is the user's again.
void ShowNotices(const BankFileRun& run) {
  for (const std::string& notice : run.notices) std::cerr << Printable(notice) << "\n";
}

// Takes the terminal and runs the menus on it; the terminal is restored before this returns
// or throws.
int RunOnTerminal(MidiConnection& midi, const Clock& clock, const Invocation& inv) {
  Screen screen;
  Terminal terminal(screen, clock);
  TextConsole console(screen, terminal);
  PollWaiter waiter(terminal, midi, console);
  Mpu401 mpu(midi, clock, waiter);
  PosixFileSystem files;
  Pc pc{console, mpu, clock, midi.Name(), files};
  pc.bank_file.name = inv.bank_file;
  pc.midi_in_use = midi.InUse();
  try {
    const int status = RunRx11(pc, inv.channel);
    terminal.Restore();
    ShowNotices(pc.bank_file);
    return status;
  } catch (...) {
    terminal.Present(screen);
    terminal.Restore();
    ShowNotices(pc.bank_file);
    throw;
  }
}

// The PC of a command: the interface model in front of the connection, a console that nobody
// sees and no keyboard, and waits that only signals and MIDI end.
struct CommandPc {
  CommandPc(MidiConnection& midi, const Clock& clock, FileSystem& files)
      : keys(clock),
        console(screen, keys),
        waiter(keys, midi, console),
        mpu(midi, clock, waiter),
        pc{console, mpu, clock, midi.Name(), files} {}

  Screen screen;
  NoTerminal keys;
  TextConsole console;
  PollWaiter waiter;
  Mpu401 mpu;
  Pc pc;
};

// "2026-12-31 09:45", the default description of a backup.
std::string LocalDateAndTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::unique_ptr<Progress> ProgressFor(const Invocation& inv, const Clock& clock) {
  if (inv.quiet || !IsTerminal(2)) return std::make_unique<NoProgress>();
  return std::make_unique<ProgressLine>(std::cerr, clock);
}

std::unique_ptr<TempoLine> TempoLineFor(const Invocation& inv) {
  if (inv.quiet || !IsTerminal(2)) return std::make_unique<NoTempoLine>();
  return std::make_unique<TempoLineOn>(std::cerr);
}

// What was sent before a signal ended a command still leaves the program (a MIDI stack hands
// it on from a thread of its own), so that a Stop owed reaches the instrument.
void FinishAfterSignal(std::optional<MidiSide>& side) {
  try {
    if (side) side->Finish();
  } catch (const ProgramExit&) {
    // The signal's status is the one the program ends with.
  }
}

}  // namespace

int RunMenus(const CommandLine& cl, const Invocation& inv) {
  SteadyClock clock;
  MidiSide side(cl, inv, clock);
  const int status = RunOnTerminal(side.Open(), clock, inv);
  side.Finish();
  return status;
}

int RunCommandLine(const CommandLine& cl, const Invocation& inv) {
  SteadyClock clock;
  // A dry run opens neither the device nor the log: it only says what would be sent.
  std::optional<MidiSide> side;
  if (!inv.dry_run) side.emplace(cl, inv, clock);
  PosixFileSystem files(".", StandardStreamsAsFound());
  std::unique_ptr<Progress> progress = ProgressFor(inv, clock);
  std::unique_ptr<TempoLine> tempo_line = TempoLineFor(inv);
  std::unique_ptr<LiveKeys> keys;
  std::unique_ptr<CommandPc> machine;
  const auto midi = [&]() -> CommandPc& {
    if (!machine) machine = std::make_unique<CommandPc>(side.value().Open(), clock, files);
    return *machine;
  };
  CommandPlace place{files,
                     std::cout,
                     std::cerr,
                     *progress,
                     [&]() -> Pc& { return midi().pc; },
                     [&]() -> Waiter& { return midi().waiter; },
                     LocalDateAndTime,
                     [&]() -> DeadlineSleeper& {
                       if (!keys) keys = std::make_unique<LiveKeys>(clock);
                       return *keys;
                     },
                     [&]() -> TimedSending& {
                       midi();
                       return side.value().Connection();
                     },
                     tempo_line.get(),
                     [&]() -> Waiter& { return midi().mpu; }};
  int status = 0;
  try {
    status = RunCommand(inv, place);
  } catch (const ProgramExit& e) {
    if (IsSignalStatus(e.status())) FinishAfterSignal(side);
    throw;
  }
  if (side) side->Finish();
  return status;
}

}  // namespace rx11
