/*
 * Words the damage of a dump and acts on it: a list of messages is narrowed to one dump and one
 * kind at a time, and a damaged one either ends the program or leaves a warning line and passes.
 */
#include "commands/io/dump_checksum.h"

#include "commands/io/syx_reader.h"
#include "platform/program_exit.h"

namespace rx11 {

std::string DamageIn(std::span<const uint8_t> dump, message::Dump kind) {
  if (!message::HasDumpCount(dump, kind)) {
    const size_t count = message::DumpDataCount(kind);
    // The count goes as two 7-bit halves, high first: 8202 reads 40 0A.
    return "its count bytes are " + HexByte(dump[message::kCountHighByte]) + " " +
           HexByte(dump[message::kCountLowByte]) + ", not " +
           HexByte(static_cast<uint8_t>(count >> 7)) + " " +
           HexByte(static_cast<uint8_t>(count & 0x7F));
  }
  return "its checksum is " + HexByte(dump[dump.size() - 2]) + ", its data need " +
         HexByte(message::NeededChecksum(dump));
}

std::string DamageOf(std::span<const uint8_t> dump, message::Dump kind) {
  return "the " + DumpName(kind) + " is damaged: " + DamageIn(dump, kind);
}

void TakeDamaged(std::span<const uint8_t> dump, message::Dump kind, bool ignore_checksum,
                 std::ostream& err) {
  const std::string line = "rx11: " + DamageOf(dump, kind);
  // Fail does not return, so the warning below is reached only with `ignore_checksum`.
  if (!ignore_checksum) Fail(exit_status::kDataError, line);
  err << line << "\n";
}

void CheckChecksum(std::span<const uint8_t> dump, message::Dump kind, bool ignore_checksum,
                   std::ostream& err) {
  if (message::StateOfDump(dump, kind) != message::DumpState::kDamaged) return;
  TakeDamaged(dump, kind, ignore_checksum, err);
}

void CheckChecksums(std::span<const std::vector<uint8_t>> messages, bool ignore_checksum,
                    std::ostream& err) {
  for (const std::vector<uint8_t>& m : messages) {
    // Each message is tried as both kinds, since the kind it is not passes without a word.
    for (message::Dump kind : {message::Dump::kPatternSong, message::Dump::kParameter}) {
      CheckChecksum(m, kind, ignore_checksum, err);
    }
  }
}

}  // namespace rx11
