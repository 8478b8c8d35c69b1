#pragma once

#include <optional>
#include <string>

namespace rx11 {

// The command line as given, before its values are checked.
struct CommandLine {
  std::optional<std::string> midi;      // --midi DEVICE
  std::optional<std::string> midi_log;  // --midi-log FILE
  std::optional<std::string> channel;   // the first argument that is not an option
  bool init = false;
  bool list_midi = false;
  bool help = false;
  bool version = false;
  std::string error;  // a message when the command line is malformed; empty otherwise
};

// Options may stand anywhere among the arguments; `--opt=value` works; every argument after
// `--` is a non-option; later non-option arguments are ignored.
CommandLine ParseCommandLine(int argc, char** argv);

}  // namespace rx11
