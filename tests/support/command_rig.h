#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/invocation.h"
#include "commands/io/progress.h"
#include "platform/host/file_system.h"
#include "support/bank_rig.h"
#include "support/fake_file_system.h"
#include "support/rig.h"
#include "support/standard_pipes.h"

namespace rx11::testing {

// Keeps how far a transfer got, as a progress line would show it, and whether it was ended.
class RecordedProgress final : public Progress {
 public:
  void Moved(size_t done, size_t) override { last = done; }
  void Ended() override { ended = true; }
  size_t last = 0;
  bool ended = false;
};

// A command run as main runs it, on a temporary directory behind a FaultyFileSystem whose
// standard streams are pipes, with standard output and error kept, and a Rig's scripted
// instrument as the MIDI side, which answers a dump request with `reply` once it is given.
struct CommandRig {
  // Writes `bank_file` as RX11.DAT when it is not empty.
  explicit CommandRig(const std::vector<uint8_t>& bank_file);

  // Runs the command; returns its exit status, and keeps the message of one that ended the
  // program in `failure`.
  int Run(const Invocation& inv);
  std::vector<uint8_t> File() const { return dir.ReadFile("RX11.DAT"); }
  // Whether a command wrote or removed anything, or made a new name.
  bool Changed() const;

  TempDir dir;
  StandardPipes pipes;
  PosixFileSystem real{dir.path(), pipes.Streams()};
  FaultyFileSystem files{real};
  Rig rig;
  std::vector<uint8_t> reply;
  std::ostringstream out, err;
  RecordedProgress progress;
  bool midi_opened = false;
  std::string failure;
  CommandPlace place;
};

// An invocation of `command` on RX11.DAT.
Invocation Invoke(rx11::Command command, message::Dump kind = message::Dump::kPatternSong,
                  uint8_t bank = 0, std::string syx_file = "");

// A whole dump of `kind` as the instrument sends it on `channel`.
std::vector<uint8_t> WholeDump(message::Dump kind, uint8_t channel = 0, uint8_t fill = 0x11);

// DescribedBanks() with whole dumps on device 0 in every described half but bank 5's
// pattern/song half.
std::vector<uint8_t> BanksWithDumps();

}  // namespace rx11::testing
