#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rx11/frames.h"

namespace rx11 {

// The messages of a .syx file: raw system-exclusive messages, F0 ... F7, one after the other
// with nothing between them. `problem` says what was found where the bytes are not that, in
// words that follow the file's name ("is empty", "ends inside a message: no F7 after the one
// at byte 0"); it is empty when the file is made only of whole messages, at least one.
struct SyxContents {
  std::vector<std::vector<uint8_t>> messages;
  std::string problem;
};
SyxContents ReadSyx(std::span<const uint8_t> bytes);

// Why `contents` is not exactly one whole dump of `kind` ("holds 2 messages", "holds a
// message of 8209 bytes; a pattern/song dump has 8210"); empty when it is one.
std::string NotOneDump(const SyxContents& contents, message::Dump kind);

// "9F": a byte as the messages name it.
std::string HexByte(uint8_t b);

// "pattern/song dump" or "parameter dump".
std::string DumpName(message::Dump kind);

}  // namespace rx11
