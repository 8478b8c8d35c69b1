/*
 * Cuts a buffer into system-exclusive messages and puts into words why it is not exactly one whole
 * dump. ReadSyx stops at the first byte that breaks the F0 ... F7 pattern and leaves the reason in
 * `problem`, which NotOneDump passes on before it looks at any message. The reasons are phrases
 * without a subject, so a caller can set the file's name before them.
 */
#include "commands/syx_reader.h"

#include <cstdio>

namespace rx11 {
namespace {

// Set in status bytes, F0 and F7 among them, and clear in data bytes, so it marks where a
// message's data stops.
constexpr uint8_t kStatusBit = 0x80;

std::string At(size_t offset) {
  return "at byte " + std::to_string(offset);
}

std::string Messages(size_t count) {
  return std::to_string(count) + (count == 1 ? " message" : " messages");
}

// Where the bytes at `start` are not a system-exclusive message: what a file that is no sysex
// file at all (a standard MIDI file, text) begins with is named as such.
std::string NotAMessage(std::span<const uint8_t> bytes, size_t start, size_t messages) {
  // Only the very first byte of the file leads here; a file shorter than four bytes shows what it
  // has. Later strays are named by place: F0 43 F7 0A gives "has a byte 0A outside a message at
  // byte 3 (after 1 message)".
  if (messages == 0 && start == 0) {
    std::string begins;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i) {
      if (i > 0) begins += ' ';
      begins += HexByte(bytes[i]);
    }
    return "is not a system-exclusive file: it begins " + begins + ", not F0";
  }
  return "has a byte " + HexByte(bytes[start]) + " outside a message " + At(start) + " (after " +
         Messages(messages) + ")";
}

}  // namespace

SyxContents ReadSyx(std::span<const uint8_t> bytes) {
  SyxContents contents;
  if (bytes.empty()) {
    contents.problem = "is empty";
    return contents;
  }
  size_t start = 0;
  while (start < bytes.size()) {
    if (bytes[start] != message::kSysExStart) {
      // Messages read before the trouble stay in `contents`, so callers must test `problem` and
      // not whether `messages` is empty.
      contents.problem = NotAMessage(bytes, start, contents.messages.size());
      return contents;
    }
    // The scan starts past the F0, which has the status bit itself and would end it at once.
    size_t end = start + 1;
    while (end < bytes.size() && !(bytes[end] & kStatusBit)) ++end;
    if (end == bytes.size()) {
      contents.problem = "ends inside a message: no F7 after the F0 " + At(start);
      return contents;
    }
    // Any status byte but F7 is refused here, a second F0 or a real-time byte included.
    if (bytes[end] != message::kSysExEnd) {
      contents.problem = "has a status byte " + HexByte(bytes[end]) + " inside the message " +
                         At(start) + ", " + At(end);
      return contents;
    }
    // The + 1 takes the F7 in: for F0 43 F7, `end` is 2, three bytes are copied and the next
    // message must start at byte 3.
    contents.messages.emplace_back(bytes.begin() + start, bytes.begin() + end + 1);
    start = end + 1;
  }
  return contents;
}

std::string HexByte(uint8_t b) {
  // Two digits and the terminating null.
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

std::string DumpName(message::Dump kind) {
  return kind == message::Dump::kPatternSong ? "pattern/song dump" : "parameter dump";
}

std::string NotOneDump(const SyxContents& contents, message::Dump kind) {
  if (!contents.problem.empty()) return contents.problem;
  if (contents.messages.size() != 1) return "holds " + Messages(contents.messages.size());
  const std::vector<uint8_t>& dump = contents.messages.front();
  const size_t wanted = message::DumpSize(kind);
  const message::Dump other =
      kind == message::Dump::kPatternSong ? message::Dump::kParameter : message::Dump::kPatternSong;
  // Tested before the size, or a whole dump of the other kind could be reported merely as a
  // message of the wrong length.
  if (message::IsWholeDump(dump, other)) {
    return "holds a " + DumpName(other) + ", not a " + DumpName(kind);
  }
  if (dump.size() != wanted) {
    return "holds a message of " + std::to_string(dump.size()) + " bytes; a " + DumpName(kind) +
           " has " + std::to_string(wanted);
  }
  // The size is right by now, so only the content can be at fault.
  if (!message::IsWholeDump(dump, kind)) {
    return "holds a message of " + std::to_string(dump.size()) + " bytes that is not a " +
           DumpName(kind) + " of an RX11";
  }
  return "";
}

}  // namespace rx11
