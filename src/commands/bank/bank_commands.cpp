#include "commands/bank/bank_commands.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "commands/bank/bank_store.h"
#include "commands/bank/description.h"
#include "commands/bank/half_state.h"
#include "commands/bank/tsv_line.h"
#include "commands/done_line.h"
#include "commands/io/dump_checksum.h"
#include "commands/io/hex_text.h"
#include "commands/io/interruption.h"
#include "commands/io/listening_capture.h"
#include "commands/io/message_sending.h"
#include "commands/io/midi_messages.h"
#include "commands/io/readdressing.h"
#include "commands/io/standard_streams.h"
#include "commands/io/syx_file.h"
#include "commands/io/syx_reader.h"
#include "commands/io/transfers.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/connection/midi_log.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

using message::Dump;

[[noreturn]] void Refuse(int status, const std::string& message) {
  Fail(status, "rx11: " + message);
}

// "the pattern/song dump (8210 bytes)"
std::string TheDump(Dump kind) {
  return "the " + DumpName(kind) + " (" + std::to_string(message::DumpSize(kind)) + " bytes)";
}

// "bank 3 of RX11.DAT"
std::string BankIn(uint8_t bank, const std::string& file) {
  return "bank " + std::to_string(bank) + " of " + file;
}

// A description as the terminal shows it: each code page 437 byte as its glyph.
std::string ShownDescription(const Description& desc) {
  return ShownCp437(ShownText(desc));
}

size_t Columns(const std::string& utf8) {
  size_t columns = 0;
  for (unsigned char c : utf8) columns += (c & 0xC0) != 0x80;
  return columns;
}

// The half as list shows it: its description, `-` when it is empty, and what is wrong with its
// bytes where something is.
std::string Listed(const BankRecord& rec, Dump kind) {
  const HalfState state = StateOfHalf(rec, kind);
  if (state == HalfState::kEmpty) return "-";
  std::string text = ShownDescription(DescriptionOf(rec, kind));
  if (state == HalfState::kDamaged) text += " (damaged)";
  if (state == HalfState::kNotWhole) text += " (not a whole dump)";
  return text;
}

// The stored half must be a whole dump before it goes anywhere; a damaged one only with
// --ignore-checksum.
std::vector<uint8_t> StoredDump(const BankStore& store, const Invocation& inv, std::ostream& err) {
  const std::span<const uint8_t> half = HalfOf(store.Bank(inv.bank), inv.kind);
  if (!message::IsFramedDump(half, inv.kind)) {
    Refuse(exit_status::kDataError, BankIn(inv.bank, store.name()) + " holds no whole " +
                                        DumpName(inv.kind) + "; nothing " +
                                        (inv.command == Command::kExport ? "written" : "sent"));
  }
  CheckChecksum(half, inv.kind, inv.ignore_checksum, err);
  return std::vector<uint8_t>(half.begin(), half.end());
}

void CheckHalfFree(const BankStore& store, const Invocation& inv) {
  const Description& desc = DescriptionOf(store.Bank(inv.bank), inv.kind);
  if (desc.length == 0 || inv.force) return;
  Refuse(exit_status::kCannotCreate, "the " + DumpName(inv.kind) + " half of " +
                                         BankIn(inv.bank, store.name()) + " holds \"" +
                                         ShownDescription(desc) + "\"; --force replaces it");
}

void SetDescription(Description& desc, const std::string& cp437) {
  desc.length = static_cast<uint8_t>(std::min(cp437.size(), desc.chars.size()));
  std::copy_n(cp437.begin(), desc.length, desc.chars.begin());
}

// The description a dump is stored with: --description, else what `default_description`
// gives, asked for only then; one that could not be kept as given is said once it is stored.
KeptDescription DescriptionFor(const Invocation& inv,
                               const std::function<std::string()>& default_description) {
  if (inv.has_description) return {inv.description, inv.description_whole};
  return KeepDescription(default_description());
}

// Into the file the name leads to now, which is checked and read anew where something put it
// there since the open (a backup waits seconds for its dump).
void Store(CommandPlace& place, BankStore& store, const Invocation& inv,
           std::span<const uint8_t> dump, const std::function<std::string()>& default_description) {
  store.FollowName();
  CheckHalfFree(store, inv);
  BankRecord rec = store.Bank(inv.bank);
  std::copy(dump.begin(), dump.end(), HalfOf(rec, inv.kind).begin());
  const KeptDescription description = DescriptionFor(inv, default_description);
  SetDescription(DescriptionOf(rec, inv.kind), description.cp437);
  store.Write(inv.bank, rec);
  if (!description.whole) SayDone(place, inv, KeptAsLine(description.cp437));
  if (store.links() > 1) {
    SayDone(place, inv,
            store.name() + " has " + std::to_string(store.links()) +
                " hard links: written in place to keep them; " + store.name() +
                ".bak holds it as it was");
  }
}

void Readdress(std::vector<uint8_t>& dump, uint8_t channel) {
  dump[message::kDeviceByte] = message::ReaddressedDeviceByte(dump[message::kDeviceByte], channel);
}

int List(const Invocation& inv, CommandPlace& place) {
  BankStore store(place.files, inv.bank_file, BankStore::Access::kRead, place.err);
  for (uint8_t bank = 0; bank < kBankCount; ++bank) {
    const BankRecord& rec = store.Bank(bank);
    if (inv.tsv) {
      place.out << TsvLine(bank, rec) << "\n";
      continue;
    }
    std::string pattern = Listed(rec, Dump::kPatternSong);
    pattern.append(44 - std::min<size_t>(44, Columns(pattern)), ' ');
    place.out << int(bank) << "  " << pattern << "  " << Listed(rec, Dump::kParameter) << "\n";
  }
  return exit_status::kOk;
}

// What stands where the dump is to go must take it: a file that may be made or replaced, or
// standard output for `-`.
void CheckOutput(CommandPlace& place, const Invocation& inv) {
  if (IsStandardStream(inv.syx_file)) {
    return CheckStandardOutput(place.files, inv.hex, inv.bank_file);
  }
  CheckSyxFileFree(place.files, inv.syx_file, inv.force, inv.bank_file);
}

// The file a dump is written as (checked first, as CheckOutput does): its bytes, or with --hex
// its line of hex text.
void WriteDump(CommandPlace& place, const Invocation& inv, std::span<const uint8_t> dump) {
  const std::string text = inv.hex ? HexLine(dump) : std::string();
  const std::span<const uint8_t> bytes =
      inv.hex ? std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()) : dump;
  if (IsStandardStream(inv.syx_file)) {
    CheckStandardOutput(place.files, inv.hex, inv.bank_file);
    return WriteStandardOutput(place.files, bytes);
  }
  WriteSyxFile(place.files, inv.syx_file, bytes, inv.force, inv.bank_file, place.err);
}

// " into song.syx", or " into song.txt as hex text".
std::string Into(const Invocation& inv) {
  return " into " + OutputName(inv.syx_file) + (inv.hex ? " as hex text" : "");
}

int Export(const Invocation& inv, CommandPlace& place) {
  BankStore store(place.files, inv.bank_file, BankStore::Access::kRead, place.err);
  const std::vector<uint8_t> dump = StoredDump(store, inv, place.err);
  WriteDump(place, inv, dump);
  SayDone(place, inv,
          "exported " + TheDump(inv.kind) + " of " + BankIn(inv.bank, store.name()) + Into(inv));
  return exit_status::kOk;
}

// What came through a pipe or a descriptor has no name; it is described as a backup is.
std::string ImportedDescription(CommandPlace& place, const std::string& file) {
  const std::string named = DescriptionOfFileName(place.files, file);
  return named.empty() ? place.now() : named;
}

int Import(const Invocation& inv, CommandPlace& place) {
  const SyxContents contents = ReadSyx(ReadSyxFile(place.files, inv.syx_file));
  const DumpFound found = FindDump(contents, inv.kind);
  if (!found.problem.empty()) {
    Refuse(exit_status::kDataError, InputName(inv.syx_file) + " " + found.problem);
  }
  if (found.state == message::DumpState::kDamaged) {
    TakeDamaged(found.dump, inv.kind, inv.ignore_checksum, place.err);
  }
  BankStore store(place.files, inv.bank_file, BankStore::Access::kWrite, place.err);
  Store(place, store, inv, found.dump, [&] { return ImportedDescription(place, inv.syx_file); });
  SayDone(place, inv, "saved " + TheDump(inv.kind) + " into " + BankIn(inv.bank, store.name()));
  return exit_status::kOk;
}

// The RX11's dump of the kind, asked for or, with --listen, as it sends it by itself; a signal
// while it comes says how much came and that `unchanged`.
std::vector<uint8_t> Captured(Pc& pc, const Invocation& inv, CommandPlace& place,
                              const std::string& unchanged) {
  return Interruptible(place.progress, message::DumpSize(inv.kind), unchanged, [&](Progress& p) {
    if (inv.listen) return ListenForDump(pc, inv.kind, inv.timeout, p);
    return CaptureDump(pc, inv.kind, inv.channel, inv.timeout, p);
  });
}

int Backup(const Invocation& inv, CommandPlace& place) {
  BankStore store(place.files, inv.bank_file, BankStore::Access::kWrite, place.err);
  CheckHalfFree(store, inv);
  Pc& pc = place.midi();
  const std::vector<uint8_t> dump =
      Captured(pc, inv, place, "bank " + std::to_string(inv.bank) + " is as it was");
  CheckChecksum(dump, inv.kind, inv.ignore_checksum, place.err);
  Store(place, store, inv, dump, place.now);
  SayDone(place, inv, "saved " + TheDump(inv.kind) + " into " + BankIn(inv.bank, store.name()));
  return exit_status::kOk;
}

int Restore(const Invocation& inv, CommandPlace& place) {
  BankStore store(place.files, inv.bank_file, BankStore::Access::kRead, place.err);
  std::vector<uint8_t> dump = StoredDump(store, inv, place.err);
  Readdress(dump, inv.channel);
  Pc& pc = place.midi();
  MpuReset(pc);
  Interruptible(place.progress, dump.size(), "the RX11 has no whole dump of it",
                [&](Progress& p) { SendDump(pc, place.waiter(), dump, p); });
  std::string said =
      "sent " + TheDump(inv.kind) + " of " + BankIn(inv.bank, store.name()) + " to the RX11";
  if (inv.verify) {
    Interruptible(
        place.progress, dump.size(), "the dump was sent, its check not done",
        [&](Progress& p) { VerifyDump(pc, dump, inv.kind, inv.channel, inv.timeout, p); });
    said += "; it returned the same dump";
  }
  SayDone(place, inv, said);
  return exit_status::kOk;
}

int Receive(const Invocation& inv, CommandPlace& place) {
  CheckOutput(place, inv);
  Pc& pc = place.midi();
  const std::vector<uint8_t> dump = Captured(pc, inv, place, "nothing was written");
  CheckChecksum(dump, inv.kind, inv.ignore_checksum, place.err);
  WriteDump(place, inv, dump);
  SayDone(place, inv, "received " + TheDump(inv.kind) + Into(inv));
  return exit_status::kOk;
}

// ", readdressed to system-exclusive channel 5" after the line of a send with --channel: all of
// its messages, some ("2 of them"), or none of them Yamaha messages.
std::string Readdressed(size_t readdressed, size_t count, uint8_t channel) {
  const std::string to = "readdressed to system-exclusive channel " + std::to_string(channel + 1);
  if (readdressed == 0) return "; none of them is a Yamaha message to be " + to;
  if (readdressed == count) return ", " + to;
  return ", " + std::to_string(readdressed) + " of them " + to;
}

// "2 messages (8217 bytes) of song.syx"
std::string MessagesOf(const std::vector<std::vector<uint8_t>>& messages, const std::string& file) {
  size_t bytes = 0;
  for (const std::vector<uint8_t>& m : messages) bytes += m.size();
  const size_t count = messages.size();
  return std::to_string(count) + (count == 1 ? " message (" : " messages (") +
         std::to_string(bytes) + (bytes == 1 ? " byte) of " : " bytes) of ") + InputName(file);
}

int Send(const Invocation& inv, CommandPlace& place) {
  MidiFileContents contents = ReadMidiFile(ReadSyxFile(place.files, inv.syx_file));
  if (!contents.problem.empty()) {
    Refuse(exit_status::kDataError, InputName(inv.syx_file) + contents.where + contents.problem);
  }
  CheckChecksums(contents.messages, inv.ignore_checksum, place.err);
  const size_t readdressed =
      inv.channel_given ? ReaddressYamahaMessages(contents.messages, inv.channel) : 0;
  std::string said = MessagesOf(contents.messages, inv.syx_file) + " to the RX11";
  if (inv.channel_given) said += Readdressed(readdressed, contents.messages.size(), inv.channel);
  if (inv.dry_run) {
    for (const std::vector<uint8_t>& m : contents.messages) {
      place.out << MidiLogLine(kSentPrefix, m);
    }
    SayDone(place, inv, "dry run: would send " + said + "; nothing sent");
    return exit_status::kOk;
  }
  Pc& pc = place.midi();
  MpuReset(pc);
  SendMessages(pc, place.waiter(), contents.messages, inv.pause, place.progress);
  SayDone(place, inv, "sent " + said);
  return exit_status::kOk;
}

}  // namespace

int RunBankCommand(const Invocation& inv, CommandPlace& place) {
  switch (inv.command) {
    case Command::kList:
      return List(inv, place);
    case Command::kExport:
      return Export(inv, place);
    case Command::kImport:
      return Import(inv, place);
    case Command::kBackup:
      return Backup(inv, place);
    case Command::kRestore:
      return Restore(inv, place);
    case Command::kReceive:
      return Receive(inv, place);
    case Command::kSend:
      return Send(inv, place);
    default:
      break;
  }
  Fail(exit_status::kSoftware, "rx11: internal error: " + std::string(CommandWord(inv.command)) +
                                   " is no command of the bank file");
}

}  // namespace rx11
