#include "commands/io/syx_reader.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "commands/io/hex_text.h"
#include "platform/connection/midi_status.h"

namespace rx11 {
namespace {

using message::Dump;

constexpr std::string_view kStandardMidiFile = "MThd";

std::string At(size_t offset) {
  return "at byte " + std::to_string(offset);
}

std::string Counted(size_t count, const std::string& one, const std::string& many) {
  return count == 1 ? "a " + one : std::to_string(count) + " " + many;
}

std::string Messages(size_t count) {
  return std::to_string(count) + (count == 1 ? " message" : " messages");
}

// Where the bytes at `start` are not a system-exclusive message: a file that is no sysex file at
// all is named as what it is when that is known, else by the bytes it begins with.
std::string NotAMessage(std::span<const uint8_t> bytes, size_t start, size_t messages) {
  if (messages == 0 && start == 0) {
    if (IsStandardMidiFile(bytes)) {
      return "is a Standard MIDI File (it begins MThd), not a system-exclusive file";
    }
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

// A binary file without the line ends that follow its last F7 (a file put together as text).
std::span<const uint8_t> WithoutTrailingLineEnds(std::span<const uint8_t> bytes) {
  size_t end = bytes.size();
  while (end > 0 && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r')) --end;
  if (end > 0 && end < bytes.size() && bytes[end - 1] == message::kSysExEnd) {
    return bytes.first(end);
  }
  return bytes;
}

// Takes the message whose F0 is at `start` into `contents` and returns where the next one
// begins; 0 with `contents.problem` said when it is not whole.
size_t TakeMessage(std::span<const uint8_t> bytes, size_t start, SyxContents& contents) {
  std::vector<uint8_t> message = {message::kSysExStart};
  size_t end = start + 1;
  for (; end < bytes.size(); ++end) {
    if (bytes[end] >= kMidiFirstRealTime) continue;
    if (bytes[end] & kMidiFirstStatus) break;
    message.push_back(bytes[end]);
  }
  if (end == bytes.size()) {
    contents.problem = "ends inside a message: no F7 after the F0 " + At(start);
    return 0;
  }
  if (bytes[end] != message::kSysExEnd) {
    contents.problem = "has a status byte " + HexByte(bytes[end]) + " inside the message " +
                       At(start) + ", " + At(end);
    return 0;
  }
  message.push_back(message::kSysExEnd);
  contents.messages.push_back(std::move(message));
  return end + 1;
}

SyxContents SplitMessages(std::span<const uint8_t> bytes) {
  SyxContents contents;
  size_t start = 0;
  while (start < bytes.size()) {
    if (bytes[start] != message::kSysExStart) {
      contents.problem = NotAMessage(bytes, start, contents.messages.size());
      return contents;
    }
    start = TakeMessage(bytes, start, contents);
    if (start == 0) return contents;
  }
  return contents;
}

// What a message is, for a list of a file's messages: "pattern/song dump", or a message of its
// size.
struct Kind {
  std::string one;
  std::string many;
};

Kind KindOf(const std::vector<uint8_t>& m) {
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    if (message::IsFramedDump(m, kind)) return {DumpName(kind), DumpName(kind) + "s"};
  }
  const std::string size = std::to_string(m.size());
  return {"message of " + size + " bytes", "messages of " + size + " bytes"};
}

// "2 pattern/song dumps and a parameter dump": each kind counted, in the order it first comes.
std::string Named(const std::vector<std::vector<uint8_t>>& messages) {
  std::vector<std::pair<Kind, size_t>> kinds;
  for (const std::vector<uint8_t>& m : messages) {
    Kind kind = KindOf(m);
    auto same = std::find_if(kinds.begin(), kinds.end(),
                             [&kind](const auto& k) { return k.first.one == kind.one; });
    if (same == kinds.end()) {
      kinds.emplace_back(std::move(kind), 1);
    } else {
      ++same->second;
    }
  }
  std::string named;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) named += i + 1 == kinds.size() ? " and " : ", ";
    named += Counted(kinds[i].second, kinds[i].first.one, kinds[i].first.many);
  }
  return named;
}

// Why the one message of a file is not a whole dump of `kind`; empty when it is.
std::string NotTheDump(const std::vector<uint8_t>& dump, Dump kind) {
  const size_t wanted = message::DumpSize(kind);
  const Dump other = kind == Dump::kPatternSong ? Dump::kParameter : Dump::kPatternSong;
  if (message::IsFramedDump(dump, other)) {
    return "holds a " + DumpName(other) + ", not a " + DumpName(kind);
  }
  if (dump.size() != wanted) {
    return "holds a message of " + std::to_string(dump.size()) + " bytes; a " + DumpName(kind) +
           " has " + std::to_string(wanted);
  }
  if (!message::IsFramedDump(dump, kind)) {
    return "holds a message of " + std::to_string(dump.size()) + " bytes that is not a " +
           DumpName(kind) + " of an RX11";
  }
  return "";
}

DumpFound Found(std::span<const uint8_t> dump, Dump kind) {
  return {dump, "", message::StateOfDump(dump, kind)};
}

}  // namespace

SyxContents ReadSyx(std::span<const uint8_t> file) {
  if (file.empty()) return {{}, "is empty"};
  if (file.front() != message::kSysExStart && IsText(file)) {
    const HexBytes hex = ParseHexText(file);
    if (!hex.problem.empty()) return {{}, hex.problem};
    return SplitMessages(hex.bytes);
  }
  return SplitMessages(WithoutTrailingLineEnds(file));
}

DumpFound FindDump(const SyxContents& contents, Dump kind) {
  if (!contents.problem.empty()) return {{}, contents.problem};
  const std::vector<std::vector<uint8_t>>& messages = contents.messages;
  if (messages.size() == 1) {
    std::string problem = NotTheDump(messages.front(), kind);
    if (!problem.empty()) return {{}, std::move(problem)};
    return Found(messages.front(), kind);
  }
  const auto is_dump = [kind](const std::vector<uint8_t>& m) {
    return message::IsFramedDump(m, kind);
  };
  if (std::count_if(messages.begin(), messages.end(), is_dump) != 1) {
    return {{}, "holds " + Messages(messages.size()) + ": " + Named(messages)};
  }
  return Found(*std::find_if(messages.begin(), messages.end(), is_dump), kind);
}

bool IsStandardMidiFile(std::span<const uint8_t> file) {
  return file.size() >= kStandardMidiFile.size() &&
         std::equal(kStandardMidiFile.begin(), kStandardMidiFile.end(), file.begin());
}

std::string HexByte(uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

std::string DumpName(Dump kind) {
  return kind == Dump::kPatternSong ? "pattern/song dump" : "parameter dump";
}

}  // namespace rx11
