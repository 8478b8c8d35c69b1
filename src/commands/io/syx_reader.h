#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rx11/frames.h"

namespace rx11 {

// The messages of a .syx file: raw system-exclusive messages, F0 ... F7, one after the other
// with nothing between them, as binary bytes or as hex text (hex_text.h), told apart by what
// the file holds. Real-time bytes (F8-FF) inside a message are left out of it, as a capture from
// MIDI leaves them out, and line ends after the last F7 are let be. `problem` says what was
// found where the bytes are not that, in words that follow the file's name ("is empty", "ends
// inside a message: no F7 after the F0 at byte 0"; a byte of hex text counts as the pair that
// spells it); it is empty when the file is made only of whole messages, at least one.
struct SyxContents {
  std::vector<std::vector<uint8_t>> messages;
  std::string problem;
};
SyxContents ReadSyx(std::span<const uint8_t> file);

// The one dump of `kind` among the messages of `contents` (a message with its frame,
// message::IsFramedDump): a file of that dump alone, or of several messages of which exactly one
// is such a dump (a backup by other tools holds both dumps). `state` says whether it is whole or
// damaged. `problem` says why there is not one ("holds a message of 8209 bytes; a pattern/song
// dump has 8210", "holds 3 messages: 2 pattern/song dumps and a parameter dump"); `dump` points
// into `contents` and is empty then, `state` kNotWhole.
struct DumpFound {
  std::span<const uint8_t> dump;
  std::string problem;
  message::DumpState state = message::DumpState::kNotWhole;
};
DumpFound FindDump(const SyxContents& contents, message::Dump kind);

// Whether `file` begins MThd, as a Standard MIDI File does: a file that neither the .syx reader
// nor the reader of message files takes, which their refusals name as what it is.
bool IsStandardMidiFile(std::span<const uint8_t> file);

// "9F": a byte as the messages name it.
std::string HexByte(uint8_t b);

// "pattern/song dump" or "parameter dump".
std::string DumpName(message::Dump kind);

}  // namespace rx11
