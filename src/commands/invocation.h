#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/tempo/tempo.h"
#include "platform/clock.h"
#include "platform/host/command_line.h"
#include "rx11/frames.h"
#include "rx11/parameters.h"

namespace rx11 {

// What the program is asked to do: the menus, one of the commands for the bank file and .syx
// files, or one that sends the instrument's settings or a real-time message, with every
// argument checked.
enum class Command {
  kMenus,
  kList,
  kExport,
  kImport,
  kBackup,
  kRestore,
  kReceive,
  kSend,
  kSet,
  kApply,
  kStart,
  kStop,
  kContinue,
  kBreak,
  kSong,
  kClock,
  kProbe,
  kMonitor,
};

struct Invocation {
  Command command = Command::kMenus;
  uint8_t channel = 0;         // 0-based system-exclusive channel
  bool channel_given = false;  // --channel was given: send readdresses the Yamaha messages
  std::string bank_file = "RX11.DAT";
  message::Dump kind = message::Dump::kPatternSong;
  uint8_t bank = 0;
  std::string syx_file;
  std::string setup_file;                  // apply; monitor --setup (empty: none)
  std::vector<ParameterSetting> settings;  // set: the changes its SETTING stands for
  uint8_t song = 0;                        // song: 0-9
  bool dry_run = false;
  bool hex = false;            // export, receive: the .syx file written as hex text
  bool tsv = false;            // list: tab-separated fields for scripts
  std::optional<Tempo> tempo;  // clock --bpm
  bool tempo_decimal = false;  // --bpm was given with a decimal
  std::optional<uint64_t> beats;
  bool start = false;  // --start
  bool has_description = false;
  std::string description;        // code page 437, at most 25 characters
  bool description_whole = true;  // --description was kept as given, not cut nor changed
  bool force = false;
  bool verify = false;
  bool listen = false;           // backup, receive: the dump the RX11 sends by itself, no request
  bool ignore_checksum = false;  // a damaged dump taken or sent all the same
  bool quiet = false;
  std::optional<std::string> midi_in;          // --midi-in: the port to listen to
  Duration timeout = std::chrono::seconds(5);  // probe's own default is kProbeTimeout
  Duration pause = std::chrono::milliseconds(100);
};

// How long probe waits on each channel for a reply to begin, unless --timeout says: an RX11
// answers a request at once, and sixteen channels are asked.
inline constexpr Duration kProbeTimeout = std::chrono::milliseconds(500);

// The invocation `cl` asks for. A command word, KIND, BANK, a number or an option that does not
// fit ends the program with exit_status::kUsage and one line that names what is wrong, before
// any file or device is touched.
Invocation ResolveInvocation(const CommandLine& cl);

// --init and --list-midi are whole runs of their own: either with a command word, CHANNEL, the
// other, or an option that belongs to something else (--init takes --file, both take -q) ends the
// program with exit_status::kUsage, so that nothing the user asked for is silently dropped.
void CheckStandalone(const CommandLine& cl);

// Whether the run listens to the instrument: the menus, backup, receive, probe, monitor and
// restore --verify do; every other command only sends, or touches no MIDI at all.
bool ListensToMidi(const Invocation& inv);

// Whether the run sends to the instrument: every run that opens MIDI but monitor and backup or
// receive with --listen, which only listen; list, export and import touch no MIDI at all.
bool SendsMidi(const Invocation& inv);

// The command's word as typed ("backup"), for messages.
const char* CommandWord(Command command);

}  // namespace rx11
