// rx11: control a Yamaha RX11 drum machine over MIDI from a terminal.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "commands/invocation.h"
#include "commands/log_file_check.h"
#include "platform/connection/stack_connection.h"
#include "platform/host/command_line.h"
#include "platform/host/file_system.h"
#include "platform/host/signals.h"
#include "platform/host/standard_descriptors.h"
#include "platform/pc/pc.h"
#include "platform/program_exit.h"
#include "platform/text/printable.h"
#include "rx11/init_file.h"
#include "wiring.h"

namespace {

using namespace rx11;

// Written to standard output by Main for --help. The compiler joins the adjacent literals into one
// string, so a line ends only where its literal has a \n.
constexpr const char* kUsage =
    "usage: rx11 [OPTIONS] [CHANNEL]              the menus\n"
    "       rx11 [OPTIONS] list                   the ten banks of the bank file\n"
    "       rx11 [OPTIONS] export KIND BANK FILE  a stored dump into a .syx file\n"
    "       rx11 [OPTIONS] import KIND BANK FILE  a .syx file into a bank\n"
    "       rx11 [OPTIONS] backup KIND BANK [--listen]\n"
    "                                             the RX11's dump into a bank\n"
    "       rx11 [OPTIONS] restore KIND BANK      a stored dump to the RX11\n"
    "       rx11 [OPTIONS] receive KIND FILE [--listen]\n"
    "                                             the RX11's dump into a .syx file\n"
    "       rx11 [OPTIONS] send FILE              a file's MIDI messages to the RX11\n"
    "       rx11 [OPTIONS] set SETTING            one setting of the RX11\n"
    "       rx11 [OPTIONS] apply FILE             every setting of a setup file\n"
    "       rx11 [OPTIONS] start|stop|continue    a real-time message to the RX11\n"
    "       rx11 [OPTIONS] break                  the system-exclusive break\n"
    "       rx11 [OPTIONS] song NUMBER            song select, 0-9\n"
    "       rx11 [OPTIONS] clock [--bpm BPM [--beats N] [--start]]\n"
    "                                             one timing clock, or clocks at BPM\n"
    "       rx11 [OPTIONS] probe                  which channel the RX11 answers on\n"
    "       rx11 [OPTIONS] monitor [--setup FILE]\n"
    "                                             what arrives, a line a message\n"
    "       rx11 --init | --list-midi | --help | --version\n"
    "\n"
    "  CHANNEL             the RX11's system-exclusive channel, 1-16 (default 1)\n"
    "  KIND                pattern (the pattern/song dump) or param (the parameters)\n"
    "  BANK                a bank of the bank file, 0-9\n"
    "  N, BANK, ...        numbers are decimal, or hexadecimal as 0x24 or '$24'\n"
    "  FILE                a file; - is standard input (import, send, apply) or\n"
    "                      standard output (export, receive)\n"
    "  SETTING             drum DRUM channel|note|level|accent|pan N, volume N,\n"
    "                      instrument GROUP VARIATION, sysex-available,\n"
    "                      metronome LEVEL [accented]; DRUM is A-P, a drum's name\n"
    "                      (HH-OPEN) or all; GROUP and VARIATION a number or a name\n"
    "  -p, --midi DEVICE   the MIDI connection: sim (the built-in simulated RX11),\n"
    "                      sim:C (the same on system-exclusive channel C only),\n"
    "                      the path of a MIDI device such as /dev/snd/midiC1D0 or\n"
    "                      its name as amidi -l lists it (hw:1,0,0), or alsa:TEXT\n"
    "                      or jack:TEXT for the client TEXT or the ports whose\n"
    "                      names contain TEXT (see --list-midi); a command that\n"
    "                      only sends needs a port to send to alone, one that only\n"
    "                      listens (monitor, --listen) a port to listen to alone\n"
    "                      (default: $RX11_MIDI, else sim)\n"
    "  --midi-in TEXT      the port to listen to, when it is not the one --midi\n"
    "                      names (alsa: and jack: only)\n"
    "  --midi-log FILE     append every MIDI message sent and received to FILE\n"
    "  --channel N         the system-exclusive channel, as CHANNEL; send readdresses\n"
    "                      the file's Yamaha messages to it\n"
    "  --file PATH         the bank file (default: $RX11_FILE, else RX11.DAT in the\n"
    "                      current directory)\n"
    "  --description TEXT  the bank's description (import: the file's name, backup:\n"
    "                      the date and time)\n"
    "  --force             import and backup over a half that is not empty, export\n"
    "                      and receive over an existing file\n"
    "  --timeout SECONDS   how long the reply may take to begin, or pause (default 5;\n"
    "                      probe: how long each channel is given, default 0.5)\n"
    "  --listen            backup, receive: send nothing, wait for the dump the RX11\n"
    "                      sends by itself\n"
    "  --verify            restore: then ask the RX11 for the dump and compare\n"
    "  --pause MS          send, set, apply: the pause between messages (default 100)\n"
    "  --dry-run           send, set, apply, start, ...: print the messages, send\n"
    "                      nothing\n"
    "  --hex               export, receive: write the .syx file as hex text, a line\n"
    "                      a message\n"
    "  --tsv               list: tab-separated fields for scripts\n"
    "  --ignore-checksum   import, backup, receive, export, restore, send: take or\n"
    "                      send a damaged dump (its checksum wrong) all the same\n"
    "  --bpm BPM           clock: 24 timing clocks a beat at BPM, 20-300 (120.5),\n"
    "                      until Ctrl-C; on a terminal + - > < change it, the space\n"
    "                      bar stops and continues, q ends\n"
    "  --beats N           clock --bpm: stop after N beats\n"
    "  --start             clock --bpm: Start before the first clock, Stop after\n"
    "  --setup FILE        monitor: name the drums where the setup file FILE places\n"
    "                      them\n"
    "  -q, --quiet         no success or progress line on standard error (nor\n"
    "                      --init's line)\n"
    "  --init              create the bank file with ten empty banks\n"
    "  -l, --list-midi     list the MIDI ports rx11 can use\n"
    "  -h, --help          show this help\n"
    "  --version           show the version\n";

constexpr const char* kTryHelp = "Try 'rx11 --help' for more information.";

// A usage error is one line saying what is wrong and where to read more, as GNU tools do; the
// usage itself only for --help.
int UsageError(const std::string& message) {
  // Standard error carries both lines, so a script that captures standard output does not mistake
  // them for results.
  std::cerr << Printable(message) << "\n" << kTryHelp << std::endl;
  return exit_status::kUsage;
}
// The GNU form: the version line, then the copyright and the licence.
constexpr const char* kVersionNotice =
    "Copyright (C) 2026 the rx11 authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Turns the exception that ended a run into messages and the process's exit status. A usage status
// takes UsageError's path, which adds the pointer to --help and leaves the hint out. For any other
// status the message and the hint each get a line of their own, and an empty one prints nothing,
// so an exit with neither is silent.
int Report(const ProgramExit& e) {
  if (e.status() == exit_status::kUsage) return UsageError(e.what());
  // The text can hold what the user typed, such as the device name that MidiNotResponding puts in
  // its message, so it goes through Printable on its way to the terminal.
  if (*e.what()) std::cerr << Printable(e.what()) << std::endl;
  if (!e.hint().empty()) std::cerr << Printable(e.hint()) << std::endl;
  return e.status();
}

// The simulated instrument is always there, after the ports and devices.
constexpr const char* kSimulatedLine =
    "sim   the built-in simulated RX11, on every channel (sim:C: on channel C, 1-16, only)";

// The MIDI ports the program can use, one a line, as --midi takes them. Needs no terminal and
// opens no device.
int ListMidi() {
  for (const std::string& line : ListMidiPorts()) std::cout << Printable(line) << "\n";
  std::cout << kSimulatedLine << "\n";
  return exit_status::kOk;
}

// The bank file: --file, else $RX11_FILE (empty counts as not set), else RX11.DAT in the
// current directory.
std::string BankFileName(const CommandLine& cl) {
  // Only the option's presence is tested here, so a --file with an empty text would still win over
  // the environment, unlike an empty RX11_FILE.
  if (cl.file) return *cl.file;
  const char* from_env = std::getenv("RX11_FILE");
  // getenv returns null for a variable that is not set, so the pointer must be tested before its
  // first character is read.
  if (from_env && *from_env) return from_env;
  return std::string(kBankFileName);
}

// Carries out what is left once errors, --help and --version are dealt with, and returns the exit
// status. --init and --list-midi finish before ResolveInvocation, so they never depend on a
// command being resolved. A ProgramExit thrown by anything called here passes through to Main,
// which reports it.
int Run(const CommandLine& cl) {
  CheckStandalone(cl);
  if (cl.init) {
    PosixFileSystem files;
    std::ostringstream silenced;
    // With --quiet, whatever InitBankFile writes to `said` collects in a string that is dropped on
    // return, while std::cerr is handed over unchanged, so --quiet does not touch what goes there.
    std::ostream& said = cl.quiet ? static_cast<std::ostream&>(silenced) : std::cout;
    return InitBankFile(files, BankFileName(cl), said, std::cerr);
  }
  if (cl.list_midi) return ListMidi();
  Invocation inv = ResolveInvocation(cl);
  // The name has to be filled in before `inv` is handed to CheckMidiLogFile, RunMenus or
  // RunCommandLine, which all receive it as it stands.
  inv.bank_file = BankFileName(cl);
  if (cl.midi_log) {
    PosixFileSystem files(".", StandardStreamsAsFound());
    // This stands ahead of the menus and the commands, so an exception from the check ends the run
    // before either has begun.
    CheckMidiLogFile(files, *cl.midi_log, inv);
  }
  if (inv.command == Command::kMenus) return RunMenus(cl, inv);
  return RunCommandLine(cl, inv);
}

// Parses the arguments, answers the simple requests itself and leaves the rest to Run. Each path
// returns a status instead of calling exit, so that main can still check the output afterwards.
int Main(int argc, char** argv) {
  const CommandLine cl = ParseCommandLine(argc, argv);
  // Parse errors arrive as text in `cl.error`, not as an exception. They are looked at before
  // --help and --version, so a command line with an error gets the usage error even if it also
  // asks for help.
  if (!cl.error.empty()) return UsageError("rx11: " + cl.error);
  if (cl.help) {
    std::cout << kUsage;
    return exit_status::kOk;
  }
  if (cl.version) {
    std::cout << "rx11 " << RX11_VERSION << "\n" << kVersionNotice;
    return exit_status::kOk;
  }
  try {
    return Run(cl);
  } catch (const ProgramExit& e) {
    return Report(e);
  } catch (const std::exception& e) {
    // Handlers are tried in order, so a ProgramExit has already been taken by the one above and
    // keeps its own status. What comes here is any other standard exception, such as
    // std::bad_alloc.
    std::cerr << "rx11: internal error: " << Printable(e.what()) << "\n";
    return exit_status::kSoftware;
  }
}

// What standard output could not take fails the run, as it does the core utilities: a script's
// `rx11 list > banks.txt` on a full disk must not end as if the table were there.
int CheckOutput(int status) {
  // Output larger than the stream's buffer (the usage) has already been written and failed:
  // the reason is the errno that write left, no later call having failed.
  const int earlier = std::ferror(stdout) ? errno : 0;
  // Cleared so that a non-zero value after the flush comes from the flush and not from some
  // earlier call. `earlier` must be saved before this, or the reason for a previous failed write
  // would be lost.
  errno = 0;
  std::cout.flush();
  // The error flag of stdout stays set once a write has failed, so the last test catches a loss
  // from earlier in the run even when this flush has nothing left to write and succeeds.
  const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
  if (!failed) return status;
  // The flush's own reason comes first, then the saved one, then EIO, so the message never reports
  // error 0. If a table meets a full disk only at the flush, errno is ENOSPC and is used; if the
  // usage failed earlier and the flush sets nothing, `earlier` supplies the reason.
  const int error = errno != 0 ? errno : earlier != 0 ? earlier : EIO;
  std::cerr << "rx11: cannot write the output: " << OsErrorText(error) << "\n";
  // A run that had already failed keeps its own status, which says more than the lost output; only
  // kOk is replaced.
  return status == exit_status::kOk ? exit_status::kIoError : status;
}

}  // namespace

int main(int argc, char** argv) {
  // This must run before anything opens a file. POSIX gives out the lowest free descriptor, so if
  // standard output were closed, the next file opened could become descriptor 1 and receive the
  // program's printed text.
  OpenClosedStandardDescriptors();
  // By default the signal for exceeding the file size limit kills the process. While it is ignored
  // the write fails with EFBIG instead, an error that CheckOutput can report.
  IgnoreFileSizeLimitSignal();
  // Every status Main returns goes through CheckOutput, those of --help and --version included.
  return CheckOutput(Main(argc, argv));
}
