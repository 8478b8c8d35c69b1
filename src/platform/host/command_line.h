#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rx11 {

// The command line as given, before its values are checked.
struct CommandLine {
  std::optional<std::string> midi;            // -p, --midi DEVICE
  std::optional<std::string> midi_in;         // --midi-in TEXT
  std::optional<std::string> midi_log;        // --midi-log FILE
  std::optional<std::string> channel;         // the first argument that is not an option
  std::vector<std::string> operands;          // every argument that is not an option, in order
  std::optional<std::string> channel_option;  // --channel N
  std::optional<std::string> file;            // --file PATH
  std::optional<std::string> description;     // --description TEXT
  std::optional<std::string> timeout;         // --timeout SECONDS
  std::optional<std::string> pause;           // --pause MS
  std::optional<std::string> bpm;             // --bpm BPM
  std::optional<std::string> beats;           // --beats N
  std::optional<std::string> setup;           // --setup FILE
  bool start = false;                         // --start
  bool force = false;
  bool verify = false;
  bool listen = false;  // --listen
  bool dry_run = false;
  bool hex = false;  // --hex
  bool tsv = false;  // --tsv
  bool ignore_checksum = false;
  bool quiet = false;  // -q, --quiet
  bool init = false;
  bool list_midi = false;  // -l, --list-midi
  bool help = false;
  bool version = false;
  std::string error;  // a message when the command line is malformed; empty otherwise
};

// Options may stand anywhere among the arguments; `--opt=value` works; every argument after
// `--` is a non-option. `-h` is --help, `-q` --quiet, `-p DEVICE` --midi and `-l` --list-midi.
CommandLine ParseCommandLine(int argc, char** argv);

}  // namespace rx11
