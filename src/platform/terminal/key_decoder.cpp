#include "platform/terminal/key_decoder.h"

#include <array>
#include <charconv>
#include <utility>

#include "platform/pc/keyboard.h"
#include "platform/text/cp437.h"

namespace rx11 {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEnter = 0x0D;
// Longer parameter strings come from no key; such a sequence is dropped when it ends.
constexpr size_t kLongestParameters = 16;

void PushExtended(uint8_t scan_code, DecodedKeys& out) {
  out.codes.push_back(0);
  out.codes.push_back(scan_code);
}

template <typename Key, size_t N>
std::optional<uint8_t> Find(const std::array<std::pair<Key, uint8_t>, N>& table, Key key) {
  for (const auto& [from, to] : table) {
    if (from == key) return to;
  }
  return std::nullopt;
}

// The keys whose sequences end with a letter: xterm's CSI and SS3 forms (with or without
// modifiers) and rxvt's lower-case forms for shifted and controlled arrows.
constexpr std::array<std::pair<uint8_t, uint8_t>, 14> kLetterKeys = {{
    {'A', scan::kUp},
    {'a', scan::kUp},
    {'B', scan::kDown},
    {'b', scan::kDown},
    {'C', scan::kRight},
    {'c', scan::kRight},
    {'D', scan::kLeft},
    {'d', scan::kLeft},
    {'H', scan::kHome},
    {'F', scan::kEnd},
    {'P', scan::kF1},
    {'Q', scan::kF1 + 1},
    {'R', scan::kF1 + 2},
    {'S', scan::kF1 + 3},
}};

// The keys of the VT220 form ESC [ number ~ (rxvt ends shifted and controlled ones with $ ^ @).
constexpr std::array<std::pair<int, uint8_t>, 20> kNumberedKeys = {{
    {1, scan::kHome},    {7, scan::kHome},    {2, scan::kIns},     {3, scan::kDel},
    {4, scan::kEnd},     {8, scan::kEnd},     {5, scan::kPgUp},    {6, scan::kPgDn},
    {11, scan::kF1},     {12, scan::kF1 + 1}, {13, scan::kF1 + 2}, {14, scan::kF1 + 3},
    {15, scan::kF1 + 4}, {17, scan::kF1 + 5}, {18, scan::kF1 + 6}, {19, scan::kF1 + 7},
    {20, scan::kF1 + 8}, {21, scan::kF1 + 9}, {23, scan::kF11},    {24, scan::kF12},
}};

// The numeric keypad in application mode: its characters, as with Num Lock on.
constexpr std::array<std::pair<uint8_t, uint8_t>, 18> kKeypadCharacters = {{
    {'p', '0'},
    {'q', '1'},
    {'r', '2'},
    {'s', '3'},
    {'t', '4'},
    {'u', '5'},
    {'v', '6'},
    {'w', '7'},
    {'x', '8'},
    {'y', '9'},
    {'M', kEnter},
    {'X', '='},
    {'j', '*'},
    {'k', '+'},
    {'l', ','},
    {'m', '-'},
    {'n', '.'},
    {'o', '/'},
}};

// The first parameter of a sequence whose parameters are plain numbers separated by ';' (the
// later ones are modifiers, which make no difference here); empty for anything else.
std::optional<int> FirstNumber(const std::string& parameters) {
  for (char c : parameters) {
    if ((c < '0' || c > '9') && c != ';') return std::nullopt;
  }
  int number = 1;
  const char* end = parameters.data() + parameters.size();
  const std::errc error = std::from_chars(parameters.data(), end, number).ec;
  if (error == std::errc::result_out_of_range) return std::nullopt;
  return error == std::errc{} ? number : 1;
}

bool IsFinal(uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool IsParameter(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

// The smallest code point that needs a sequence of this many bytes: longer forms are invalid.
constexpr std::array<char32_t, 4> kSmallestCodePoint = {0, 0x80, 0x800, 0x10000};

}  // namespace

void KeyDecoder::Feed(uint8_t byte, Time now, DecodedKeys& out) {
  if (const auto deadline = Deadline(); deadline && now >= *deadline) Expire(now, out);
  switch (state_) {
    case State::kGround:
      return Ground(byte, now, out);
    case State::kEscape:
      return Escape(byte, now, out);
    case State::kUtf8:
      return Utf8(byte, now, out);
    case State::kCsi:
    case State::kCsiBracket:
    case State::kSs3:
      return Sequence(byte, now, out);
  }
}

void KeyDecoder::Expire(Time now, DecodedKeys& out) {
  const auto deadline = Deadline();
  if (!deadline || now < *deadline) return;
  if (state_ == State::kEscape) out.codes.push_back(kEsc);
  Reset();
}

std::optional<Time> KeyDecoder::Deadline() const {
  if (state_ == State::kGround || state_ == State::kUtf8) return std::nullopt;
  return started_ + kLoneEscTime;
}

void KeyDecoder::Ground(uint8_t byte, Time now, DecodedKeys& out) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    started_ = now;
  } else if (byte == kCtrlC) {
    out.break_pressed = true;
  } else if (byte == 0x7F || byte == kBackspace) {
    out.codes.push_back(kBackspace);
  } else if (byte == '\r' || byte == '\n') {
    out.codes.push_back(kEnter);
  } else if (byte == 0) {
    return;  // Ctrl-Space: a 0 would read as the start of an extended key
  } else if (byte < 0x80) {
    out.codes.push_back(byte);
  } else if (utf8_) {
    continuation_bytes_ = byte >= 0xC2 && byte <= 0xDF   ? 1
                          : byte >= 0xE0 && byte <= 0xEF ? 2
                          : byte >= 0xF0 && byte <= 0xF4 ? 3
                                                         : 0;
    if (continuation_bytes_ == 0) return;
    code_point_ = byte & (0x3F >> continuation_bytes_);
    utf8_length_ = continuation_bytes_ + 1;
    state_ = State::kUtf8;
  }
}

void KeyDecoder::Escape(uint8_t byte, Time now, DecodedKeys& out) {
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    parameters_.clear();
  } else if (byte == kEsc) {
    out.codes.push_back(kEsc);
    started_ = now;
  } else if (byte >= 0x20 && byte <= 0x7E) {
    Reset();  // Alt with a character key: no PC code of the program's
  } else {
    out.codes.push_back(kEsc);
    Reset();
    Ground(byte, now, out);
  }
}

void KeyDecoder::Sequence(uint8_t byte, Time now, DecodedKeys& out) {
  if (state_ == State::kCsi && parameters_.empty() && byte == '[') {
    state_ = State::kCsiBracket;
  } else if (state_ == State::kCsi && byte == '$' && !parameters_.empty() &&
             FirstNumber(parameters_)) {
    Finish(byte, out);
  } else if (IsFinal(byte)) {
    Finish(byte, out);
  } else if (IsParameter(byte) && state_ != State::kCsiBracket) {
    if (parameters_.size() <= kLongestParameters) parameters_.push_back(static_cast<char>(byte));
  } else {
    Reset();
    Ground(byte, now, out);
  }
}

void KeyDecoder::Finish(uint8_t final_byte, DecodedKeys& out) {
  const State state = state_;
  Reset();
  if (parameters_.size() > kLongestParameters) return;
  if (state == State::kCsiBracket) {
    if (final_byte >= 'A' && final_byte <= 'E') PushExtended(scan::kF1 + (final_byte - 'A'), out);
    return;
  }
  const auto number = FirstNumber(parameters_);
  if (!number) return;
  if (state == State::kSs3) {
    if (const auto character = Find(kKeypadCharacters, final_byte)) {
      out.codes.push_back(*character);
      return;
    }
  }
  std::optional<uint8_t> scan_code;
  if (state == State::kCsi &&
      (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@')) {
    scan_code = Find(kNumberedKeys, *number);
  } else {
    scan_code = Find(kLetterKeys, final_byte);
  }
  if (scan_code) PushExtended(*scan_code, out);
}

void KeyDecoder::Utf8(uint8_t byte, Time now, DecodedKeys& out) {
  if ((byte & 0xC0) != 0x80) {
    Reset();
    Ground(byte, now, out);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--continuation_bytes_ > 0) return;
  Reset();
  if (code_point_ < kSmallestCodePoint[utf8_length_ - 1]) return;
  if (const auto cp437 = Cp437FromUnicode(code_point_)) out.codes.push_back(*cp437);
}

}  // namespace rx11
