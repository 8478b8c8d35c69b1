// The command line against a model of its grammar, and the channel check against the number
// model: the input is the arguments, separated by NUL bytes.

#include "platform/host/command_line.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/program_exit.h"
#include "platform/text/printable.h"
#include "reference_number.h"
#include "reference_utf8.h"
#include "rx11/channel_argument.h"

namespace {

using rx11::CommandLine;

constexpr size_t kMostArguments = 16;

// The options in the order the program lists them to getopt (an ambiguous name names them in
// that order): the field each one sets, a text or a flag.
struct Option {
  const char* name;
  std::optional<std::string> CommandLine::*value;
  bool CommandLine::*flag;
};
constexpr std::array<Option, 24> kOptions = {{
    {"midi", &CommandLine::midi, nullptr},
    {"midi-in", &CommandLine::midi_in, nullptr},
    {"midi-log", &CommandLine::midi_log, nullptr},
    {"channel", &CommandLine::channel_option, nullptr},
    {"file", &CommandLine::file, nullptr},
    {"description", &CommandLine::description, nullptr},
    {"force", nullptr, &CommandLine::force},
    {"timeout", &CommandLine::timeout, nullptr},
    {"verify", nullptr, &CommandLine::verify},
    {"listen", nullptr, &CommandLine::listen},
    {"pause", &CommandLine::pause, nullptr},
    {"dry-run", nullptr, &CommandLine::dry_run},
    {"hex", nullptr, &CommandLine::hex},
    {"tsv", nullptr, &CommandLine::tsv},
    {"ignore-checksum", nullptr, &CommandLine::ignore_checksum},
    {"bpm", &CommandLine::bpm, nullptr},
    {"beats", &CommandLine::beats, nullptr},
    {"start", nullptr, &CommandLine::start},
    {"setup", &CommandLine::setup, nullptr},
    {"quiet", nullptr, &CommandLine::quiet},
    {"init", nullptr, &CommandLine::init},
    {"list-midi", nullptr, &CommandLine::list_midi},
    {"help", nullptr, &CommandLine::help},
    {"version", nullptr, &CommandLine::version},
}};

// The short options without a value and the long ones they stand for.
bool CommandLine::*ShortOption(char c) {
  if (c == 'h') return &CommandLine::help;
  if (c == 'q') return &CommandLine::quiet;
  if (c == 'l') return &CommandLine::list_midi;
  return nullptr;
}

// The options a shortened name begins, when it begins more than one and is none of them:
// "--verify or --version", in the order of the usage; empty otherwise.
std::string Beginning(const std::string& name) {
  std::vector<std::string> names;
  for (const Option& option : kOptions) {
    if (name == option.name) return "";
    if (std::string(option.name).rfind(name, 0) == 0)
      names.push_back(std::string("--") + option.name);
  }
  if (names.size() < 2) return "";
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

// -p, the one short option with a value, --midi's.
constexpr char kShortMidi = 'p';

// The option a long option's name stands for: the one of that name, else the only one whose
// name it begins; none when no option or more than one fits.
const Option* LongOption(const std::string& name) {
  for (const Option& option : kOptions) {
    if (name == option.name) return &option;
  }
  const Option* found = nullptr;
  for (const Option& option : kOptions) {
    if (std::string(option.name).rfind(name, 0) != 0) continue;
    if (found) return nullptr;
    found = &option;
  }
  return found;
}

// The grammar as the program documents it: options anywhere; `--name=value` or `--name value`;
// long names may be shortened while they stay unique; `-h`, `-q` and `-l`, alone or together in
// one argument (`-qh`), where every other letter is an unknown option; `-p` takes the rest of its
// argument as --midi's value, or else the next argument; after `--` only operands; the first
// operand is the channel. The first fault is the one reported.
CommandLine ReferenceParse(const std::vector<std::string>& args) {
  CommandLine cl;
  const auto fault = [&](const std::string& text) {
    if (cl.error.empty()) cl.error = text;
  };
  bool operands_only = false;
  for (size_t i = 0; i < args.size();) {
    const std::string& arg = args[i++];
    if (operands_only || arg.size() < 2 || arg[0] != '-') {
      cl.operands.push_back(arg);
    } else if (arg == "--") {
      operands_only = true;
    } else if (arg[1] != '-') {
      for (size_t k = 1; k < arg.size(); ++k) {
        const char c = arg[k];
        if (c == kShortMidi) {
          if (k + 1 < arg.size()) {
            cl.midi = arg.substr(k + 1);
          } else if (i < args.size()) {
            cl.midi = args[i++];
          } else {
            fault("option '-p' needs a value");
          }
          break;
        }
        if (bool CommandLine::*flag = ShortOption(c)) {
          cl.*flag = true;
        } else {
          fault(std::string("unknown option '-") + c + "'");
        }
      }
    } else {
      const std::string body = arg.substr(2);
      const size_t equals = body.find('=');
      const std::string name = body.substr(0, equals);
      const Option* option = LongOption(name);
      const std::string several = Beginning(name);
      if (!option && !several.empty()) {
        fault("option '--" + name + "' is ambiguous: " + several);
      } else if (!option) {
        fault("unknown option '--" + name + "'");
      } else if (option->flag && equals != std::string::npos) {
        fault("option '--" + name + "' takes no value");
      } else if (option->flag) {
        cl.*option->flag = true;
      } else if (equals != std::string::npos || i < args.size()) {
        const std::string value = equals != std::string::npos ? body.substr(equals + 1) : args[i++];
        cl.*option->value = value;
        if (option->value == &CommandLine::file && value.empty()) {
          fault("option '--file' needs a file name");
        }
        if (option->value == &CommandLine::setup && value.empty()) {
          fault("option '--setup' needs a file name");
        }
      } else {
        fault("option '--" + name + "' needs a value");
      }
    }
  }
  if (!cl.operands.empty()) cl.channel = cl.operands.front();
  return cl;
}

std::string Describe(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + rx11::fuzz::Hex(arg) + "] ";
  return text;
}

std::string Describe(const CommandLine& cl) {
  std::string text;
  for (const Option& option : kOptions) {
    if (option.value && cl.*option.value) {
      text += std::string(option.name) + " '" + rx11::Printable(*(cl.*option.value)) + "' ";
    }
    if (option.flag && cl.*option.flag) text += std::string(option.name) + " ";
  }
  text += "channel " + (cl.channel ? "'" + rx11::Printable(*cl.channel) + "'" : "none");
  text += " operands";
  for (const std::string& operand : cl.operands) text += " '" + rx11::Printable(operand) + "'";
  return text + " error '" + rx11::Printable(cl.error) + "'";
}

bool Same(const CommandLine& a, const CommandLine& b) {
  for (const Option& option : kOptions) {
    if (option.value && a.*option.value != b.*option.value) return false;
    if (option.flag && a.*option.flag != b.*option.flag) return false;
  }
  return a.channel == b.channel && a.operands == b.operands && a.error == b.error;
}

// Parses as main does; the vector of pointers is checked to come back in its order.
CommandLine Parse(std::vector<std::string>& args) {
  std::vector<std::string> storage = {"rx11"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::vector<char*> before = argv;
  const CommandLine cl = rx11::ParseCommandLine(static_cast<int>(storage.size()), argv.data());
  RX11_FUZZ_CHECK(argv == before, "the arguments were reordered: " + Describe(args));
  return cl;
}

void CheckChannel(const std::string& argument) {
  const rx11::fuzz::ReferenceNumber number = rx11::fuzz::ReferenceArgumentParse(argument);
  const bool valid = number.status == 0 && number.value >= 1 && number.value <= 16;
  try {
    const uint8_t channel = rx11::SysExChannelArgument(argument);
    RX11_FUZZ_CHECK(valid, "'" + rx11::fuzz::Hex(argument) + "' taken as a channel");
    RX11_FUZZ_CHECK(channel == number.value - 1, "channel " + std::to_string(channel) + " from '" +
                                                     rx11::fuzz::Hex(argument) + "'");
  } catch (const rx11::ProgramExit& e) {
    RX11_FUZZ_CHECK(!valid, "'" + rx11::fuzz::Hex(argument) + "' refused: " + e.what());
    RX11_FUZZ_CHECK(e.status() == rx11::exit_status::kUsage, std::to_string(e.status()));
    const std::string expected =
        "rx11: the system-exclusive channel must be a number from 1 to 16, not '" +
        rx11::Printable(argument) + "'";
    RX11_FUZZ_CHECK(e.what() == expected, e.what());
    RX11_FUZZ_CHECK(rx11::fuzz::IsShowable(e.what()), rx11::fuzz::Hex(std::string(e.what())));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size && args.size() <= kMostArguments; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const CommandLine cl = Parse(args);
  const CommandLine expected = ReferenceParse(args);
  RX11_FUZZ_CHECK(Same(cl, expected), Describe(args) + "\n  parsed   " + Describe(cl) +
                                          "\n  expected " + Describe(expected));
  RX11_FUZZ_CHECK(Same(Parse(args), cl), "a second parse differs: " + Describe(args));
  RX11_FUZZ_CHECK(rx11::fuzz::IsShowable(rx11::Printable(cl.error)), Describe(cl));
  if (cl.channel) CheckChannel(*cl.channel);
  return 0;
}
