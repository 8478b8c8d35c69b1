#include "platform/host/command_line.h"

#include <getopt.h>

#include <string>
#include <string_view>
#include <vector>

namespace rx11 {
namespace {

enum OptionId {
  kMidi = 0x100,
  kMidiIn,
  kMidiLog,
  kChannel,
  kFile,
  kDescription,
  kForce,
  kTimeout,
  kVerify,
  kListen,
  kPause,
  kDryRun,
  kHex,
  kTsv,
  kIgnoreChecksum,
  kBpm,
  kBeats,
  kStart,
  kSetup,
  kQuiet,
  kInit,
  kListMidi,
  kHelp,
  kVersion
};

// A leading ':' reports a missing value as ':'; '-' hands back non-options in place (as 1).
// -p and -l are amidi's names for the port and the list.
constexpr const char* kShortOptions = "-:hqp:l";

const option kOptions[] = {
    {"midi", required_argument, nullptr, kMidi},
    {"midi-in", required_argument, nullptr, kMidiIn},
    {"midi-log", required_argument, nullptr, kMidiLog},
    {"channel", required_argument, nullptr, kChannel},
    {"file", required_argument, nullptr, kFile},
    {"description", required_argument, nullptr, kDescription},
    {"force", no_argument, nullptr, kForce},
    {"timeout", required_argument, nullptr, kTimeout},
    {"verify", no_argument, nullptr, kVerify},
    {"listen", no_argument, nullptr, kListen},
    {"pause", required_argument, nullptr, kPause},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"hex", no_argument, nullptr, kHex},
    {"tsv", no_argument, nullptr, kTsv},
    {"ignore-checksum", no_argument, nullptr, kIgnoreChecksum},
    {"bpm", required_argument, nullptr, kBpm},
    {"beats", required_argument, nullptr, kBeats},
    {"start", no_argument, nullptr, kStart},
    {"setup", required_argument, nullptr, kSetup},
    {"quiet", no_argument, nullptr, kQuiet},
    {"init", no_argument, nullptr, kInit},
    {"list-midi", no_argument, nullptr, kListMidi},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Short options have no ids of their own: getopt reports a bad one by its character, which
// glibc hands over as a signed char (a byte from 80 up is negative); 0 stands for a long option
// it does not know.
bool IsShortOption(int id) {
  return id != 0 && id < kMidi;
}

// The option as the user wrote it: `-x` for a short one, `--name` for a long one (getopt has
// moved on past a long option's argument; inside a cluster of short ones it has not).
std::string Offending(const char* argument) {
  if (IsShortOption(optopt)) return std::string("-") + static_cast<char>(optopt);
  std::string text = argument;
  return text.substr(0, text.find('='));
}

// The long options whose names begin with what was typed after `--`: getopt takes a shortened
// name that only one begins with, and reports one that several begin with as it reports an
// unknown one.
std::vector<std::string> Candidates(const std::string& typed) {
  std::vector<std::string> names;
  const std::string prefix = typed.substr(2);
  for (const option* o = kOptions; o->name; ++o) {
    if (std::string_view(o->name).starts_with(prefix)) names.push_back(std::string("--") + o->name);
  }
  return names;
}

// "--verify or --version", "--midi, --midi-in or --midi-log"
std::string Either(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

// getopt names a known long option that was given a value it does not take by its id.
std::string Malformed(int code, const char* argument) {
  const std::string typed = Offending(argument);
  if (code == ':') return "option '" + typed + "' needs a value";
  if (optopt >= kMidi) return "option '" + typed + "' takes no value";
  if (!IsShortOption(optopt)) {
    const std::vector<std::string> names = Candidates(typed);
    if (names.size() > 1) return "option '" + typed + "' is ambiguous: " + Either(names);
  }
  return "unknown option '" + typed + "'";
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine cl;
  opterr = 0;
  optind = 0;  // 0 makes glibc start afresh, so the parser can run more than once
  int code;
  while ((code = getopt_long(argc, argv, kShortOptions, kOptions, nullptr)) != -1) {
    switch (code) {
      case 1:
        if (!cl.channel) cl.channel = optarg;
        cl.operands.emplace_back(optarg);
        break;
      case kChannel:
        cl.channel_option = optarg;
        break;
      case kFile:
        cl.file = optarg;
        if (cl.file->empty() && cl.error.empty()) cl.error = "option '--file' needs a file name";
        break;
      case kDescription:
        cl.description = optarg;
        break;
      case kForce:
        cl.force = true;
        break;
      case kTimeout:
        cl.timeout = optarg;
        break;
      case kVerify:
        cl.verify = true;
        break;
      case kListen:
        cl.listen = true;
        break;
      case kPause:
        cl.pause = optarg;
        break;
      case kDryRun:
        cl.dry_run = true;
        break;
      case kHex:
        cl.hex = true;
        break;
      case kTsv:
        cl.tsv = true;
        break;
      case kIgnoreChecksum:
        cl.ignore_checksum = true;
        break;
      case kBpm:
        cl.bpm = optarg;
        break;
      case kBeats:
        cl.beats = optarg;
        break;
      case kStart:
        cl.start = true;
        break;
      case kSetup:
        cl.setup = optarg;
        if (cl.setup->empty() && cl.error.empty()) cl.error = "option '--setup' needs a file name";
        break;
      case 'q':
      case kQuiet:
        cl.quiet = true;
        break;
      case 'p':
      case kMidi:
        cl.midi = optarg;
        break;
      case kMidiIn:
        cl.midi_in = optarg;
        break;
      case kMidiLog:
        cl.midi_log = optarg;
        break;
      case kInit:
        cl.init = true;
        break;
      case 'l':
      case kListMidi:
        cl.list_midi = true;
        break;
      case 'h':
      case kHelp:
        cl.help = true;
        break;
      case kVersion:
        cl.version = true;
        break;
      default:
        if (cl.error.empty()) cl.error = Malformed(code, argv[optind - 1]);
        break;
    }
  }
  // getopt stops at `--` and leaves what follows it, which is never an option, unread.
  for (int i = optind; i < argc; ++i) cl.operands.emplace_back(argv[i]);
  if (!cl.channel && !cl.operands.empty()) cl.channel = cl.operands.front();
  return cl;
}

}  // namespace rx11
