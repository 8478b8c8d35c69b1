// The .syx reader, the one parser of files from elsewhere, against a model of what a whole
// reading is, written from the file format rather than from the reader's walk: a file is whole
// when it is not empty and its status bytes are F0 and F7 by turns, F0 first, with F0 its first
// byte and every F7 followed by an F0 or the end; its messages are the file cut after each F7.
// What the reader says of any other file must name a place in it that is wrong in the way the
// words say, after the messages it found whole. Whether the messages are one whole dump of a
// kind is checked against the dump's own definition.
//
// The input: a byte whose low bit picks the file. Set: the rest of the input is the file. Clear:
// a file made of whole messages (pattern/song and parameter dumps, short messages), chosen and
// filled by the next bytes, with bytes then patched in at places the input gives, so that half
// the runs look at files that are nearly right.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "commands/syx_reader.h"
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

// The model: the messages of a whole file, none for any other.
std::optional<std::vector<Bytes>> WholeReading(std::span<const uint8_t> file) {
  if (file.empty() || file.front() != kStart || file.back() != kEnd) return std::nullopt;
  uint8_t expected = kStart;
  for (size_t i = 0; i < file.size(); ++i) {
    if (!IsStatus(file[i])) continue;
    if (file[i] != expected) return std::nullopt;
    if (file[i] == kEnd && i + 1 < file.size() && file[i + 1] != kStart) return std::nullopt;
    expected = expected == kStart ? kEnd : kStart;
  }
  std::vector<Bytes> messages;
  size_t from = 0;
  for (size_t i = 0; i < file.size(); ++i) {
    if (file[i] != kEnd) continue;
    messages.emplace_back(file.begin() + from, file.begin() + i + 1);
    from = i + 1;
  }
  return messages;
}

// A whole dump as the decisions define one: F0 43, a device byte 00-0F, the kind's format
// byte, data bytes, F7, and the kind's size.
bool IsWholeDumpModel(const Bytes& m, Dump kind) {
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

size_t SizeOf(const std::vector<Bytes>& messages) {
  size_t size = 0;
  for (const Bytes& m : messages) size += m.size();
  return size;
}

// The messages the reader found are whole and the file's own first bytes.
void CheckFoundPrefix(std::span<const uint8_t> file, const rx11::SyxContents& got) {
  size_t at = 0;
  for (const Bytes& m : got.messages) {
    RX11_FUZZ_CHECK(m.size() >= 2 && m.front() == kStart && m.back() == kEnd, Hex(m));
    for (size_t i = 1; i + 1 < m.size(); ++i) RX11_FUZZ_CHECK(!IsStatus(m[i]), Hex(m));
    RX11_FUZZ_CHECK(at + m.size() <= file.size() &&
                        std::equal(m.begin(), m.end(), file.begin() + static_cast<long>(at)),
                    "a message that is not the file's at byte " + std::to_string(at));
    at += m.size();
  }
}

size_t Number(const std::string& text) {
  return static_cast<size_t>(std::stoull(text));
}

// What the words say is wrong, there.
void CheckProblem(std::span<const uint8_t> file, const rx11::SyxContents& got) {
  const size_t found = got.messages.size();
  const size_t next = SizeOf(got.messages);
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
  } else if (std::regex_match(p, m, kBegins)) {
    RX11_FUZZ_CHECK(found == 0 && !file.empty() && file[0] != kStart, p);
    std::string begins;
    for (size_t i = 0; i < file.size() && i < 4; ++i) {
      begins += (i > 0 ? " " : "") + rx11::HexByte(file[i]);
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
    for (size_t i = at + 1; i < file.size(); ++i) RX11_FUZZ_CHECK(!IsStatus(file[i]), p);
  } else if (std::regex_match(p, m, kStatusInside)) {
    const size_t at = Number(m[2].str());
    const size_t status = Number(m[3].str());
    RX11_FUZZ_CHECK(at == next && file[at] == kStart && status > at && status < file.size(), p);
    RX11_FUZZ_CHECK(IsStatus(file[status]) && file[status] != kEnd, p);
    RX11_FUZZ_CHECK(m[1].str() == rx11::HexByte(file[status]), p);
    for (size_t i = at + 1; i < status; ++i) RX11_FUZZ_CHECK(!IsStatus(file[i]), p);
  } else {
    RX11_FUZZ_CHECK(false, "words for no known fault: " + p);
  }
}

void CheckOneDump(const rx11::SyxContents& got, const std::optional<std::vector<Bytes>>& model) {
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    const bool one = model && model->size() == 1 && IsWholeDumpModel(model->front(), kind);
    const std::string why = rx11::NotOneDump(got, kind);
    RX11_FUZZ_CHECK(why.empty() == one, "kind " + std::to_string(static_cast<int>(kind)) + ": '" +
                                            why + "'");
    if (!model) RX11_FUZZ_CHECK(why == got.problem, why);
    if (model && model->size() != 1) {
      RX11_FUZZ_CHECK(why == "holds " + std::to_string(model->size()) + " messages", why);
    }
  }
}

void CheckReading(std::span<const uint8_t> file) {
  const rx11::SyxContents got = rx11::ReadSyx(file);
  const std::optional<std::vector<Bytes>> model = WholeReading(file);
  RX11_FUZZ_CHECK(got.problem.empty() == model.has_value(),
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
