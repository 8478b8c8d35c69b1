// The .syx reader, the one parser of files from elsewhere, on binary files, against a model of
// what a whole reading is, written from the file format rather than from the reader's walk. Line
// ends after a last F7 are let be, and real-time bytes (F8-FF) inside a message are no part of
// it; then a file is whole when it is not empty and its status bytes are F0 and F7 by turns, F0
// first, with F0 its first byte and every F7 followed by an F0 or the end; its messages are the
// file cut after each F7. What the reader says of any other file must name a place in it that is
// wrong in the way the words say, after the messages it found whole. Which message is the one
// dump of a kind is checked against the dump's own definition, and so is whether it is read as
// whole (its count bytes and checksum right) or as damaged. Files of text are hex text to the
// reader, which the syx_forms target looks at.
//
// The input: a byte whose low bit picks the file. Set: the rest of the input is the file. Clear:
// a file made of whole messages (pattern/song and parameter dumps, short messages), chosen and
// filled by the next bytes (a dump mostly with the count bytes and checksum it needs), with bytes
// then patched in at places the input gives, so that half the runs look at files that are nearly
// right.

#include "commands/io/syx_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "rx11/frames.h"

namespace {

using rx11::fuzz::Hex;
using rx11::message::Dump;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kStart = 0xF0;
constexpr uint8_t kEnd = 0xF7;
constexpr size_t kMostMessages = 3;
constexpr size_t kMostPatches = 8;

bool IsStatus(uint8_t b) {
  return b >= 0x80;
}

bool IsRealTime(uint8_t b) {
  return b >= 0xF8;
}

// A file the reader takes for text: it does not begin with F0 and holds only printable ASCII,
// blanks and line ends (after a byte order mark).
bool IsText(std::span<const uint8_t> file) {
  if (file.empty() || file.front() == kStart) return false;
  if (file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF) return true;
  return std::all_of(file.begin(), file.end(), [](uint8_t b) {
    return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r' || b == '\v' || b == '\f';
  });
}

// The file without the line ends after its last F7.
std::span<const uint8_t> Trimmed(std::span<const uint8_t> file) {
  size_t end = file.size();
  while (end > 0 && (file[end - 1] == '\n' || file[end - 1] == '\r')) --end;
  return end > 0 && end < file.size() && file[end - 1] == kEnd ? file.first(end) : file;
}

// The model: the messages of a whole file, none for any other.
std::optional<std::vector<Bytes>> WholeReading(std::span<const uint8_t> file) {
  file = Trimmed(file);
  if (file.empty() || file.front() != kStart || file.back() != kEnd) return std::nullopt;
  std::vector<Bytes> messages;
  Bytes message;
  bool inside = false;
  for (size_t i = 0; i < file.size(); ++i) {
    const uint8_t b = file[i];
    if (inside && IsRealTime(b)) continue;
    if (IsStatus(b) && b != (inside ? kEnd : kStart)) return std::nullopt;
    if (!inside && !IsStatus(b)) return std::nullopt;
    message.push_back(b);
    if (b == kStart) inside = true;
    if (b == kEnd) {
      inside = false;
      messages.push_back(std::move(message));
      message.clear();
    }
  }
  return messages;
}

// Where each whole message of the file ends (the index after its F7), in order, up to the first
// that is not whole.
std::vector<size_t> WholeMessageEnds(std::span<const uint8_t> file) {
  std::vector<size_t> ends;
  size_t i = 0;
  while (i < file.size() && file[i] == kStart) {
    size_t j = i + 1;
    while (j < file.size() && (!IsStatus(file[j]) || IsRealTime(file[j]))) ++j;
    if (j == file.size() || file[j] != kEnd) break;
    ends.push_back(j + 1);
    i = j + 1;
  }
  return ends;
}

// The frame of a dump: F0 43, a device byte 00-0F, the kind's format byte, data bytes, F7, and
// the kind's size.
bool IsFramedDumpModel(const Bytes& m, Dump kind) {
  const size_t size = kind == Dump::kPatternSong ? 8210 : 196;
  const uint8_t format = kind == Dump::kPatternSong ? 0x7E : 0x0B;
  if (m.size() != size || m[0] != kStart || m[1] != 0x43 || m[2] > 0x0F || m[3] != format ||
      m.back() != kEnd) {
    return false;
  }
  for (size_t i = 1; i + 1 < m.size(); ++i) {
    if (IsStatus(m[i])) return false;
  }
  return true;
}

// What makes a framed dump whole: its count bytes give the number of its data bytes (the size
// less eight bytes of frame), high seven bits first, and the data bytes (after the count bytes)
// and the checksum (the byte before F7) sum to a multiple of 128.
bool IsChecksummedModel(std::span<const uint8_t> m) {
  const size_t count = m.size() - 8;
  if (m[4] != count >> 7 || m[5] != (count & 0x7F)) return false;
  unsigned sum = 0;
  for (size_t i = 6; i + 1 < m.size(); ++i) sum += m[i];
  return sum % 128 == 0;
}

// The messages the reader found are the file's own whole messages, in order, without the
// real-time bytes inside them.
void CheckFoundPrefix(std::span<const uint8_t> file, const rx11::SyxContents& got) {
  const std::vector<size_t> ends = WholeMessageEnds(file);
  RX11_FUZZ_CHECK(got.messages.size() <= ends.size(), "more messages than the file holds whole");
  size_t from = 0;
  for (size_t k = 0; k < got.messages.size(); ++k) {
    Bytes expected;
    for (size_t i = from; i < ends[k]; ++i) {
      if (!IsRealTime(file[i])) expected.push_back(file[i]);
    }
    RX11_FUZZ_CHECK(got.messages[k] == expected, "message " + std::to_string(k) + " " +
                                                     Hex(got.messages[k]) + " is not the file's");
    from = ends[k];
  }
}

size_t Number(const std::string& text) {
  return static_cast<size_t>(std::stoull(text));
}

// What the words say is wrong, there.
void CheckProblem(std::span<const uint8_t> file, const rx11::SyxContents& got) {
  const size_t found = got.messages.size();
  const std::vector<size_t> ends = WholeMessageEnds(file);
  const size_t next = found == 0 ? 0 : ends[found - 1];
  const std::string& p = got.problem;
  std::smatch m;
  static const std::regex kOutside(
      "has a byte ([0-9A-F]{2}) outside a message at byte ([0-9]+) \\(after ([0-9]+) messages?\\)");
  static const std::regex kBegins("is not a system-exclusive file: it begins ([0-9A-F ]+), not F0");
  static const std::regex kEndsInside("ends inside a message: no F7 after the F0 at byte ([0-9]+)");
  static const std::regex kStatusInside(
      "has a status byte ([0-9A-F]{2}) inside the message at byte ([0-9]+), at byte ([0-9]+)");
  if (p == "is empty") {
    RX11_FUZZ_CHECK(file.empty(), p);
  } else if (p == "is a Standard MIDI File (it begins MThd), not a system-exclusive file") {
    RX11_FUZZ_CHECK(found == 0 && file.size() >= 4 &&
                        std::equal(file.begin(), file.begin() + 4, std::string("MThd").begin()),
                    p);
  } else if (std::regex_match(p, m, kBegins)) {
    RX11_FUZZ_CHECK(found == 0 && !file.empty() && file[0] != kStart, p);
    // Line ends after an F7 are no part of what the file begins with.
    const std::span<const uint8_t> shown = Trimmed(file);
    std::string begins;
    for (size_t i = 0; i < shown.size() && i < 4; ++i) {
      begins += (i > 0 ? " " : "") + rx11::HexByte(shown[i]);
    }
    RX11_FUZZ_CHECK(m[1].str() == begins, p);
  } else if (std::regex_match(p, m, kOutside)) {
    const size_t at = Number(m[2].str());
    RX11_FUZZ_CHECK(at == next && at < file.size() && file[at] != kStart, p);
    RX11_FUZZ_CHECK(Number(m[3].str()) == found && found > 0, p);
    RX11_FUZZ_CHECK(m[1].str() == rx11::HexByte(file[at]), p);
  } else if (std::regex_match(p, m, kEndsInside)) {
    const size_t at = Number(m[1].str());
    RX11_FUZZ_CHECK(at == next && file[at] == kStart, p);
    for (size_t i = at + 1; i < file.size(); ++i) {
      RX11_FUZZ_CHECK(!IsStatus(file[i]) || IsRealTime(file[i]), p);
    }
  } else if (std::regex_match(p, m, kStatusInside)) {
    const size_t at = Number(m[2].str());
    const size_t status = Number(m[3].str());
    RX11_FUZZ_CHECK(at == next && file[at] == kStart && status > at && status < file.size(), p);
    RX11_FUZZ_CHECK(IsStatus(file[status]) && !IsRealTime(file[status]) && file[status] != kEnd, p);
    RX11_FUZZ_CHECK(m[1].str() == rx11::HexByte(file[status]), p);
    for (size_t i = at + 1; i < status; ++i) {
      RX11_FUZZ_CHECK(!IsStatus(file[i]) || IsRealTime(file[i]), p);
    }
  } else {
    RX11_FUZZ_CHECK(false, "words for no known fault: " + p);
  }
}

void CheckOneDump(const rx11::SyxContents& got, const std::optional<std::vector<Bytes>>& model) {
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    const auto is_dump = [kind](const Bytes& m) { return IsFramedDumpModel(m, kind); };
    const bool one = model && std::count_if(model->begin(), model->end(), is_dump) == 1;
    const rx11::DumpFound found = rx11::FindDump(got, kind);
    const std::string what =
        "kind " + std::to_string(static_cast<int>(kind)) + ": '" + found.problem + "'";
    RX11_FUZZ_CHECK(found.problem.empty() == one, what);
    if (one) {
      const Bytes& dump = *std::find_if(model->begin(), model->end(), is_dump);
      RX11_FUZZ_CHECK(std::equal(found.dump.begin(), found.dump.end(), dump.begin(), dump.end()),
                      what);
      const bool whole = IsChecksummedModel(dump);
      RX11_FUZZ_CHECK(found.state == (whole ? rx11::message::DumpState::kWhole
                                            : rx11::message::DumpState::kDamaged),
                      what + (whole ? " read as damaged" : " read as whole, its checksum wrong"));
    } else {
      RX11_FUZZ_CHECK(found.state == rx11::message::DumpState::kNotWhole, what + " has a state");
    }
    if (!model) RX11_FUZZ_CHECK(found.problem == got.problem, what);
    if (model && model->size() != 1 && !one) {
      RX11_FUZZ_CHECK(
          found.problem.starts_with("holds " + std::to_string(model->size()) + " messages: "),
          what);
    }
  }
}

void CheckReading(std::span<const uint8_t> file) {
  if (IsText(file)) return;
  const rx11::SyxContents got = rx11::ReadSyx(file);
  const std::optional<std::vector<Bytes>> model = WholeReading(file);
  RX11_FUZZ_CHECK(
      got.problem.empty() == model.has_value(),
      "'" + got.problem + "' for " + Hex(file.first(std::min<size_t>(64, file.size()))));
  CheckFoundPrefix(file, got);
  if (model) {
    RX11_FUZZ_CHECK(got.messages == *model, "other messages than the file's");
  } else {
    CheckProblem(file, got);
  }
  CheckOneDump(got, model);
}

// A whole message of a kind the input picks, filled from it.
Bytes MessageFrom(rx11::fuzz::Input& in) {
  const uint8_t choice = in.Byte();
  const uint8_t device = in.Byte() & 0x0F;
  size_t size = 2 + in.Byte() % 40;
  uint8_t format = in.Byte() & 0x7F;
  if (choice % 4 == 0) size = 8210, format = 0x7E;
  if (choice % 4 == 1) size = 196, format = 0x0B;
  Bytes m(size, 0);
  const std::span<const uint8_t> fill = in.Bytes(16);
  for (size_t i = 1; i + 1 < size; ++i) m[i] = fill.empty() ? 0x11 : fill[i % fill.size()] & 0x7F;
  m.front() = kStart;
  m.back() = kEnd;
  if (size >= 4 && choice % 4 != 3) {
    m[1] = 0x43;
    m[2] = device;
    m[3] = format;
  }
  if (choice % 4 < 2 && (choice & 4) == 0) {
    const size_t count = size - 8;
    m[4] = static_cast<uint8_t>(count >> 7);
    m[5] = static_cast<uint8_t>(count & 0x7F);
    unsigned sum = 0;
    for (size_t i = 6; i + 2 < size; ++i) sum += m[i];
    m[size - 2] = static_cast<uint8_t>(-sum & 0x7F);
  }
  return m;
}

Bytes NearlyWholeFile(rx11::fuzz::Input& in) {
  Bytes file;
  const size_t messages = 1 + in.Byte() % kMostMessages;
  for (size_t k = 0; k < messages; ++k) {
    const Bytes m = MessageFrom(in);
    file.insert(file.end(), m.begin(), m.end());
  }
  for (size_t k = 0; k < kMostPatches && in.Left() >= 3; ++k) {
    const size_t at = in.Word() % file.size();
    file[at] = in.Byte();
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rx11::fuzz::Input in(data, size);
  if ((in.Byte() & 1) != 0) {
    CheckReading(in.Rest());
    return 0;
  }
  CheckReading(NearlyWholeFile(in));
  return 0;
}
