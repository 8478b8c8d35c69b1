// rx11: control a Yamaha RX11 drum machine over MIDI from a terminal.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "console/number.h"
#include "platform/clock.h"
#include "platform/connection/midi_device.h"
#include "platform/connection/midi_log.h"
#include "platform/connection/stack/stack_connection.h"
#include "platform/host/command_line.h"
#include "platform/host/file_system.h"
#include "platform/host/signals.h"
#include "platform/mpu401/mpu401.h"
#include "platform/pc/pc.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_console.h"
#include "platform/program_exit.h"
#include "platform/terminal/poll_waiter.h"
#include "platform/terminal/terminal.h"
#include "platform/text/printable.h"
#include "rx11/init_file.h"
#include "rx11/program.h"
#include "sim/simulated_rx11.h"

namespace {

using namespace rx11;

// A fault of the program's own (sysexits' EX_SOFTWARE); the terminal is restored all the same.
constexpr int kInternalError = 70;

constexpr const char* kUsage =
    "usage: rx11 [--midi DEVICE] [--midi-log FILE] [CHANNEL]\n"
    "       rx11 --init | --list-midi | --help | --version\n"
    "\n"
    "  CHANNEL          the system-exclusive channel of the RX11, 1-16 (default 1)\n"
    "  --midi DEVICE    the MIDI connection: sim (the built-in simulated RX11), the path of a\n"
    "                   MIDI device such as /dev/snd/midiC1D0, or alsa:TEXT or jack:TEXT for the\n"
    "                   ports whose names contain TEXT (see --list-midi) (default: $RX11_MIDI,\n"
    "                   else sim)\n"
    "  --midi-log FILE  append every MIDI message sent and received to FILE\n"
    "  --init           create RX11.DAT with ten empty banks in the current directory\n"
    "  --list-midi      list the MIDI ports rx11 can use\n"
    "  --help           show this help\n"
    "  --version        show the version\n";

// The 0-based system-exclusive channel from the argument 1-16 (absent: channel 1).
uint8_t SysExChannelArgument(const std::optional<std::string>& argument) {
  if (!argument) return 0;
  int32_t value = 0;
  if (ParseNumber(*argument, value) != 0 || value < 1 || value > 16) {
    Fail(exit_status::kUsage,
         "rx11: the system-exclusive channel must be a number from 1 to 16, not '" +
             Printable(*argument) + "'");
  }
  return static_cast<uint8_t>(value - 1);
}

int Report(const ProgramExit& e) {
  if (*e.what()) std::cerr << Printable(e.what()) << std::endl;
  return e.status();
}

std::string MidiDeviceName(const CommandLine& cl) {
  if (cl.midi) return *cl.midi;
  const char* from_env = std::getenv("RX11_MIDI");
  if (from_env && *from_env) return from_env;
  return "sim";
}

std::unique_ptr<MidiConnection> OpenConnection(const std::string& device, const Clock& clock) {
  if (device == "sim") {
    const char* fast = std::getenv("RX11_SIM_FAST");
    return MakeSimulatedRx11(clock, fast && std::string(fast) == "1");
  }
  if (auto stack = ParseStackDevice(device)) return OpenStackConnection(device, *stack);
  return OpenMidiDevice(device);
}

// Takes the terminal and runs the program on it; the terminal is restored before this
// returns or throws.
int RunOnTerminal(MidiConnection& midi, const Clock& clock, uint8_t channel) {
  Screen screen;
  Terminal terminal(screen, clock);
  TextConsole console(screen, terminal);
  PollWaiter waiter(terminal, midi, console);
  Mpu401 mpu(midi, clock, waiter);
  PosixFileSystem files;
  Pc pc{console, mpu, clock, midi.Name(), files};
  try {
    const int status = RunRx11(pc, channel);
    terminal.Restore();
    return status;
  } catch (...) {
    terminal.Present(screen);
    terminal.Restore();
    throw;
  }
}

// The MIDI ports the program can use, one a line, as --midi takes them. Needs no terminal and
// opens no device.
int ListMidi() {
  for (const std::string& line : ListMidiPorts()) std::cout << Printable(line) << "\n";
  return exit_status::kOk;
}

int Run(const CommandLine& cl) {
  if (cl.init) {
    PosixFileSystem files;
    return InitBankFile(files, std::cout, std::cerr);
  }
  if (cl.list_midi) return ListMidi();
  const uint8_t channel = SysExChannelArgument(cl.channel);
  std::optional<MidiLogFile> log;
  if (cl.midi_log) log.emplace(OpenMidiLog(*cl.midi_log));
  SteadyClock clock;
  // Before the connection starts a MIDI library's threads: they inherit the blocked signals, so
  // that every signal reaches the main thread.
  InstallSignalHandlers();
  std::unique_ptr<MidiConnection> midi = OpenConnection(MidiDeviceName(cl), clock);
  AcceptInputSignal();
  if (log) midi = std::make_unique<LoggedConnection>(std::move(midi), std::move(*log));
  const int status = RunOnTerminal(*midi, clock, channel);
  midi->Finish();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine cl = ParseCommandLine(argc, argv);
  if (!cl.error.empty()) {
    std::cerr << "rx11: " << Printable(cl.error) << "\n" << kUsage;
    return exit_status::kUsage;
  }
  if (cl.help) {
    std::cout << kUsage;
    return exit_status::kOk;
  }
  if (cl.version) {
    std::cout << "rx11 " << RX11_VERSION << "\n";
    return exit_status::kOk;
  }
  try {
    return Run(cl);
  } catch (const ProgramExit& e) {
    return Report(e);
  } catch (const std::exception& e) {
    std::cerr << "rx11: internal error: " << Printable(e.what()) << "\n";
    return kInternalError;
  }
}
