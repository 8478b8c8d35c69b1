#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/pc/port_io.h"
#include "platform/pc/text_console.h"

namespace rx11 {

class FileSystem;

// The DOS program's bank file, in the current directory.
inline constexpr std::string_view kBankFileName = "RX11.DAT";

// The bank file of a run: its name in the PC's files (NAME.bak lies beside it), whether the
// run has made NAME.bak yet, which it does once, before its first write, and what its writes
// had to say beyond the screen (a file that could not keep its owner), for standard error once
// the terminal is given back.
struct BankFileRun {
  std::string name{kBankFileName};
  bool backed_up = false;
  std::vector<std::string> notices{};
};

// What the program's logic sees of the PC it runs on.
struct Pc {
  TextConsole& console;
  PortIo& ports;
  const Clock& clock;
  std::string midi_device;  // the MIDI connection as named, for messages about it
  FileSystem& files;        // the DOS-style files, the bank file among them
  BankFileRun bank_file{};
  // The MIDI connection as the main menu shows it (the ports a MIDI stack uses); empty:
  // midi_device.
  std::string midi_in_use{};
};

}  // namespace rx11
