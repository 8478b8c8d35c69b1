#include "commands/io/hex_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/connection/midi_log.h"
#include "platform/text/printable.h"

namespace rx11 {
namespace {

constexpr std::array<uint8_t, 3> kByteOrderMark = {0xEF, 0xBB, 0xBF};
// The most of a word that is not hex shown in a message.
constexpr size_t kShownWord = 16;

bool IsSpace(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsPrintableAscii(uint8_t c) {
  return c >= 0x20 && c < 0x7F;
}

// `file` without the UTF-8 byte order mark an editor may put first.
std::span<const uint8_t> WithoutByteOrderMark(std::span<const uint8_t> file) {
  if (file.size() >= kByteOrderMark.size() &&
      std::equal(kByteOrderMark.begin(), kByteOrderMark.end(), file.begin())) {
    return file.subspan(kByteOrderMark.size());
  }
  return file;
}

std::optional<uint8_t> HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

// Appends the bytes a word of pairs spells. Returns where in the word the first pair that is
// no byte begins (a digit left without its pair at the end included), or the word's size when
// every pair is one: in a file of pairs written one after the other, the word is the file.
size_t TakeWord(std::span<const uint8_t> word, std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < word.size(); i += 2) {
    if (i + 1 == word.size()) return i;
    const std::optional<uint8_t> high = HexDigit(word[i]);
    const std::optional<uint8_t> low = HexDigit(word[i + 1]);
    if (!high || !low) return i;
    bytes.push_back(static_cast<uint8_t>(*high << 4 | *low));
  }
  return word.size();
}

std::string NotHex(std::span<const uint8_t> word, size_t line, size_t column) {
  return "holds '" + ShownWord(word) + "' at line " + std::to_string(line) + ", column " +
         std::to_string(column) + ", which is not hex bytes";
}

// Where the words of a line begin: after the `>` of a line the log wrote as sent; none for one it
// wrote as received.
std::optional<size_t> WordsFrom(std::span<const uint8_t> line) {
  size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i < line.size() && line[i] == '<') return std::nullopt;
  if (i < line.size() && line[i] == '>') ++i;
  return i;
}

// The first word of a line that is not hex bytes: the rest of it from its first pair that is
// none, and where that pair begins, counted from 1 at the line's start.
struct NotHexAt {
  std::span<const uint8_t> rest;
  size_t column = 0;
};

// Appends the bytes the words of `line` from `from` on spell, up to the first that is not hex
// bytes, which it returns; none when every word is.
std::optional<NotHexAt> TakeWords(std::span<const uint8_t> line, size_t from,
                                  std::vector<uint8_t>& bytes) {
  size_t i = from;
  while (i < line.size()) {
    if (IsSpace(line[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    const std::span<const uint8_t> word = line.subspan(start, i - start);
    const size_t wrong = TakeWord(word, bytes);
    if (wrong < word.size()) return NotHexAt{word.subspan(wrong), start + wrong + 1};
  }
  return std::nullopt;
}

// Where the line that begins at `start` ends: at its LF, or at the end of `text`.
size_t LineEnd(std::span<const uint8_t> text, size_t start) {
  size_t end = start;
  while (end < text.size() && text[end] != '\n') ++end;
  return end;
}

// Takes the words of `line`, line number `number`, into `hex`; false with the problem said, at
// the first pair that is no byte.
bool TakeLine(std::span<const uint8_t> line, size_t number, HexLines& hex) {
  const std::optional<size_t> from = WordsFrom(line);
  if (!from) return true;
  const std::optional<NotHexAt> wrong = TakeWords(line, *from, hex.bytes);
  hex.lines.resize(hex.bytes.size(), number);
  if (!wrong) return true;
  // Built by appending: GCC 12 takes a literal of one character before a call's string for
  // an overlapping copy.
  hex.problem = std::string(1, '\'');
  hex.problem += ShownWord(wrong->rest);
  hex.problem += "' at column " + std::to_string(wrong->column) + " is not hex bytes";
  hex.line = number;
  return false;
}

}  // namespace

std::string ShownWord(std::span<const uint8_t> word) {
  std::string shown(word.begin(), word.begin() + std::min(word.size(), kShownWord));
  if (word.size() > kShownWord) shown += "...";
  return Printable(shown);
}

HexLines ParseHexLines(std::span<const uint8_t> file) {
  const std::span<const uint8_t> text = WithoutByteOrderMark(file);
  HexLines hex;
  size_t number = 1;
  for (size_t start = 0; start <= text.size(); ++number) {
    const size_t end = LineEnd(text, start);
    if (!TakeLine(text.subspan(start, end - start), number, hex)) return hex;
    start = end + 1;
  }
  if (hex.bytes.empty()) hex.problem = "holds only blanks and line ends";
  return hex;
}

bool IsText(std::span<const uint8_t> file) {
  const std::span<const uint8_t> text = WithoutByteOrderMark(file);
  return std::all_of(text.begin(), text.end(),
                     [](uint8_t c) { return IsPrintableAscii(c) || IsSpace(c); });
}

HexBytes ParseHexText(std::span<const uint8_t> file) {
  const std::span<const uint8_t> text = WithoutByteOrderMark(file);
  HexBytes hex;
  size_t number = 1;
  for (size_t start = 0; start <= text.size(); ++number) {
    const size_t end = LineEnd(text, start);
    const std::optional<NotHexAt> wrong = TakeWords(text.subspan(start, end - start), 0, hex.bytes);
    if (wrong) {
      hex.problem = NotHex(wrong->rest, number, wrong->column);
      return hex;
    }
    start = end + 1;
  }
  if (hex.bytes.empty()) hex.problem = "holds only blanks and line ends";
  return hex;
}

std::string HexLine(std::span<const uint8_t> message) {
  return MidiLogLine("", message);
}

}  // namespace rx11
