#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/pc/port_io.h"
#include "platform/pc/text_console.h"

namespace rx11 {

class FileSystem;

// What the program's logic sees of the PC it runs on.
struct Pc {
  TextConsole& console;
  PortIo& ports;
  const Clock& clock;
  std::string midi_device;  // the MIDI connection as named, for messages about it
  FileSystem& files;        // the DOS-style files (RX11.DAT in the current directory)
};

}  // namespace rx11
