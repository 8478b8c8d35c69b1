/*
 * Wires a command to fakes and a temporary directory, runs it and judges afterwards what it
 * touched. The constructor hands the command's place references and callbacks into the rig's own
 * members, so they must outlive it. Run turns a thrown ProgramExit into a status, and Changed
 * reads the call log.
 */
#include "support/command_rig.h"

#include <algorithm>

#include "platform/program_exit.h"
#include "sim/dump_image.h"

namespace rx11::testing {

CommandRig::CommandRig(const std::vector<uint8_t>& bank_file)
    : place{files,
            out,
            err,
            progress,
            [this]() -> Pc& {
              // Set when the command asks for the connection, so a test can tell that MIDI was
              // never needed.
              midi_opened = true;
              return rig.pc;
            },
            [this]() -> Waiter& { return rig.waiter; },
            [] { return std::string("2026-01-02 03:04"); }} {
  if (!bank_file.empty()) dir.WriteFile("RX11.DAT", bank_file);
  // Reads `reply` at send time, so a test may fill it after construction.
  rig.instrument.on_send = [this](uint8_t byte) {
    // A dump request is five bytes, its last F7.
    if (byte == 0xF7 && !reply.empty() && rig.instrument.sent.size() >= 5) {
      rig.instrument.Reply(reply);
    }
  };
}

int CommandRig::Run(const Invocation& inv) {
  try {
    return RunCommand(inv, place);
  } catch (const ProgramExit& e) {
    failure = e.what();
    return e.status();
  }
}

bool CommandRig::Changed() const {
  return std::any_of(files.calls.begin(), files.calls.end(), [](const std::string& call) {
    // Calls are logged before they can fail, so a refused write counts as a change too.
    return call.starts_with("write") || call.starts_with("create") || call.starts_with("remove") ||
           call.starts_with("rename") || call.starts_with("exchange") || call.starts_with("link");
  });
}

Invocation Invoke(rx11::Command command, message::Dump kind, uint8_t bank, std::string syx_file) {
  Invocation inv;
  inv.command = command;
  inv.kind = kind;
  inv.bank = bank;
  inv.syx_file = std::move(syx_file);
  return inv;
}

std::vector<uint8_t> WholeDump(message::Dump kind, uint8_t channel, uint8_t fill) {
  return sim::MakeDump(kind, channel, std::vector<uint8_t>(message::DumpDataCount(kind), fill));
}

std::vector<uint8_t> BanksWithDumps() {
  std::vector<uint8_t> file = DescribedBanks();
  for (uint8_t k = 0; k < kBankCount; ++k) {
    if (k != 3 && k != 5) SetWholeDump(file, k, Half::kPatternSong, 0);
    if (k != 6) SetWholeDump(file, k, Half::kParameter, 0);
  }
  return file;
}

}  // namespace rx11::testing
