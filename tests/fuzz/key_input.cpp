// Keys from the terminal to the screen: the key decoder, line input on the codes it gives, and
// the echo on the screen model. The first input byte chooses a UTF-8 terminal or not, and how
// the rest is read:
// - as keys: each byte picks a key (a character, a control key, an escape sequence of xterm,
//   rxvt or the Linux console, an unknown sequence, a lone Esc, Alt with a key, Ctrl-C or a
//   pause), and the codes must be exactly those of the keys;
// - as raw bytes with pauses (FF n: n ms pass; FF 00: the byte FF), and the codes must keep the
//   rules that hold whatever a terminal sends.
// The codes are then typed into line input, whose lines and echo must follow a model of the DOS
// line editor.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/line_input.h"
#include "platform/pc/screen.h"
#include "platform/terminal/key_decoder.h"
#include "platform/text/cp437.h"
#include "reference_utf8.h"
#include "support/fakes.h"

namespace {

using Codes = std::vector<uint8_t>;
using rx11::Time;
using std::chrono::milliseconds;
namespace scan = rx11::scan;

constexpr milliseconds kLoneEsc = milliseconds(25);

Codes Extended(uint8_t scan_code) {
  return {0, scan_code};
}

// A key as a terminal sends it and the codes it must give.
struct Key {
  std::string bytes;
  Codes codes;
};

// Keys as xterm, rxvt and the Linux console send them (modifiers make no difference), the
// numeric keypad in application mode, and sequences that name no key of the PC.
const std::vector<Key>& KnownKeys() {
  static const std::vector<Key> keys = {
      {"\x1b[A", Extended(scan::kUp)},
      {"\x1b[B", Extended(scan::kDown)},
      {"\x1b[C", Extended(scan::kRight)},
      {"\x1b[D", Extended(scan::kLeft)},
      {"\x1bOA", Extended(scan::kUp)},
      {"\x1bOB", Extended(scan::kDown)},
      {"\x1bOC", Extended(scan::kRight)},
      {"\x1bOD", Extended(scan::kLeft)},
      {"\x1b[1;5A", Extended(scan::kUp)},
      {"\x1b[1;2D", Extended(scan::kLeft)},
      {"\x1b[a", Extended(scan::kUp)},
      {"\x1b[d", Extended(scan::kLeft)},
      {"\x1bOb", Extended(scan::kDown)},
      {"\x1bOc", Extended(scan::kRight)},
      {"\x1b[H", Extended(scan::kHome)},
      {"\x1b[F", Extended(scan::kEnd)},
      {"\x1bOH", Extended(scan::kHome)},
      {"\x1bOF", Extended(scan::kEnd)},
      {"\x1b[1~", Extended(scan::kHome)},
      {"\x1b[7~", Extended(scan::kHome)},
      {"\x1b[4~", Extended(scan::kEnd)},
      {"\x1b[8~", Extended(scan::kEnd)},
      {"\x1b[2~", Extended(scan::kIns)},
      {"\x1b[3~", Extended(scan::kDel)},
      {"\x1b[3;5~", Extended(scan::kDel)},
      {"\x1b[2$", Extended(scan::kIns)},
      {"\x1b[3^", Extended(scan::kDel)},
      {"\x1b[5@", Extended(scan::kPgUp)},
      {"\x1b[5~", Extended(scan::kPgUp)},
      {"\x1b[6~", Extended(scan::kPgDn)},
      {"\x1bOP", Extended(0x3B)},
      {"\x1bOQ", Extended(0x3C)},
      {"\x1bOR", Extended(0x3D)},
      {"\x1bOS", Extended(0x3E)},
      {"\x1b[1;2P", Extended(0x3B)},
      {"\x1b[11~", Extended(0x3B)},
      {"\x1b[14~", Extended(0x3E)},
      {"\x1b[15~", Extended(0x3F)},
      {"\x1b[15;2~", Extended(0x3F)},
      {"\x1b[17~", Extended(0x40)},
      {"\x1b[18~", Extended(0x41)},
      {"\x1b[19~", Extended(0x42)},
      {"\x1b[20~", Extended(0x43)},
      {"\x1b[21~", Extended(0x44)},
      {"\x1b[23~", Extended(scan::kF11)},
      {"\x1b[24~", Extended(scan::kF12)},
      {"\x1b[[A", Extended(0x3B)},
      {"\x1b[[B", Extended(0x3C)},
      {"\x1b[[E", Extended(0x3F)},
      {"\x1bOp", {'0'}},
      {"\x1bOy", {'9'}},
      {"\x1bOM", {0x0D}},
      {"\x1bOk", {'+'}},
      {"\x1bOm", {'-'}},
      {"\x1bOj", {'*'}},
      {"\x1bOo", {'/'}},
      {"\x1bOn", {'.'}},
      {"\x1bOX", {'='}},
      {"\x1bOl", {','}},
      {"\x1b[Z", {}},
      {"\x1b[200~", {}},
      {"\x1b[201~", {}},
      {"\x1b[99~", {}},
      {"\x1b[?1;2c", {}},
      {"\x1b[1;1;1;1;1;1;1;1;1A", {}},
      {"\x1b[99999999999~", {}},
      {"\x1b[[Z", {}},
      {"\x1b[1;5Z", {}},
      {"\r", {0x0D}},
      {"\n", {0x0D}},
      {"\x7f", {0x08}},
      {"\x08", {0x08}},
      {"\t", {0x09}},
      {"\x01", {0x01}},
      {"\x04", {0x04}},
      {"\x06", {0x06}},
      {"\x13", {0x13}},
      {std::string(1, '\0'), {}},
  };
  return keys;
}

// The script of the keys mode: the bytes with their times, and the codes they must give.
struct Typing {
  std::vector<std::pair<uint8_t, Time>> bytes;
  Codes codes;
  bool ctrl_c = false;
  Time now{std::chrono::seconds(1)};

  void Send(const std::string& text) {
    for (char c : text) bytes.emplace_back(static_cast<uint8_t>(c), now);
  }
  void Expect(const Codes& more) { codes.insert(codes.end(), more.begin(), more.end()); }
  void Pause(milliseconds ms) { now += ms; }
};

void TypeKey(rx11::fuzz::Input& in, bool utf8, Typing& t) {
  const uint8_t choice = in.Byte();
  const auto& known = KnownKeys();
  switch (choice % 8) {
    case 0:
    case 1: {
      const char c = static_cast<char>(0x20 + in.Byte() % 0x5F);
      t.Send(std::string(1, c));
      t.Expect({static_cast<uint8_t>(c)});
      return;
    }
    case 2: {
      // A character of code page 437's upper half (or the house, 7F), typed in UTF-8.
      const auto b = static_cast<uint8_t>(0x7F + in.Byte() % 0x81);
      t.Send(rx11::fuzz::EncodeUtf8(rx11::Cp437Glyph(b)));
      if (utf8) t.Expect({b});
      return;
    }
    case 3:
    case 4: {
      const Key& key = known[in.Byte() % known.size()];
      t.Send(key.bytes);
      t.Expect(key.codes);
      return;
    }
    case 5:
      // A lone Esc, or two: the terminal sends nothing after them for a while.
      t.Send(choice & 0x10 ? "\x1b\x1b" : "\x1b");
      t.Expect(choice & 0x10 ? Codes{0x1B, 0x1B} : Codes{0x1B});
      t.Pause(kLoneEsc + milliseconds(in.Byte() % 50));
      return;
    case 6: {
      // Alt with a character key: Esc and the key at once, which gives no PC code.
      const char c = static_cast<char>(0x20 + in.Byte() % 0x5F);
      if (c == '[' || c == 'O') return;
      t.Send(std::string("\x1b") + c);
      return;
    }
    case 7:
      if (choice & 0x10) {
        t.Send("\x03");
        t.ctrl_c = true;
      } else {
        t.Pause(milliseconds(in.Byte()));
      }
      return;
  }
}

bool IsScanCode(uint8_t code) {
  return (code >= 0x3B && code <= 0x44) || code == scan::kHome || code == scan::kUp ||
         code == scan::kPgUp || code == scan::kLeft || code == scan::kRight || code == scan::kEnd ||
         code == scan::kDown || code == scan::kPgDn || code == scan::kIns || code == scan::kDel ||
         code == scan::kF11 || code == scan::kF12;
}

// What holds whatever the terminal sent: an extended key is 0 and a PC scan code; Ctrl-C and
// line feed never arrive as codes; each Backspace (7F or 08) gives exactly one 08, each CR or LF
// at least one Enter, each Esc byte at most one Esc; a terminal that is not UTF-8 gives no code
// above 7F but for scan codes.
void CheckRawRules(const std::vector<std::pair<uint8_t, Time>>& bytes, const Codes& codes,
                   bool utf8) {
  size_t backspaces = 0, enters = 0, escapes = 0;
  for (const auto& [b, when] : bytes) {
    backspaces += b == 0x7F || b == 0x08;
    enters += b == '\r' || b == '\n';
    escapes += b == 0x1B;
  }
  size_t codes_08 = 0, codes_0d = 0, codes_1b = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint8_t c = codes[i];
    if (c == 0) {
      RX11_FUZZ_CHECK(i + 1 < codes.size() && IsScanCode(codes[i + 1]),
                      "0 without a scan code at " + std::to_string(i));
      ++i;
      continue;
    }
    RX11_FUZZ_CHECK(c != 0x03 && c != 0x0A, "code " + std::to_string(c));
    RX11_FUZZ_CHECK(utf8 || c < 0x80, "code " + std::to_string(c) + " from a non-UTF-8 terminal");
    codes_08 += c == 0x08;
    codes_0d += c == 0x0D;
    codes_1b += c == 0x1B;
  }
  RX11_FUZZ_CHECK(codes_08 == backspaces, std::to_string(codes_08) + " backspaces");
  RX11_FUZZ_CHECK(codes_0d >= enters, std::to_string(codes_0d) + " enters");
  RX11_FUZZ_CHECK(codes_1b <= escapes, std::to_string(codes_1b) + " escapes");
}

// Feeds the bytes as the terminal does: each at its time, the decoder's deadline settled
// whenever time passes.
rx11::DecodedKeys Decode(const std::vector<std::pair<uint8_t, Time>>& bytes, bool utf8) {
  rx11::KeyDecoder decoder(utf8);
  rx11::DecodedKeys out;
  for (const auto& [b, when] : bytes) {
    if (const auto deadline = decoder.Deadline()) {
      RX11_FUZZ_CHECK(*deadline <= when + kLoneEsc, "a deadline beyond the lone-Esc time");
      decoder.Expire(when, out);
      RX11_FUZZ_CHECK(when < *deadline || !decoder.Deadline(), "a deadline that stays");
    }
    decoder.Feed(b, when, out);
  }
  const Time end = (bytes.empty() ? Time{} : bytes.back().second) + kLoneEsc;
  decoder.Expire(end, out);
  RX11_FUZZ_CHECK(!decoder.Deadline(), "a deadline after everything settled");
  return out;
}

std::vector<std::pair<uint8_t, Time>> RawBytes(rx11::fuzz::Input& in) {
  std::vector<std::pair<uint8_t, Time>> bytes;
  Time now{std::chrono::seconds(1)};
  while (!in.Empty()) {
    const uint8_t b = in.Byte();
    if (b != 0xFF) {
      bytes.emplace_back(b, now);
      continue;
    }
    const uint8_t pause = in.Byte();
    if (pause == 0) {
      bytes.emplace_back(0xFF, now);
    } else {
      now += milliseconds(pause);
    }
  }
  return bytes;
}

// The DOS line editor: one line of up to 126 characters; Backspace and Ctrl-S take the last
// back, Esc and Ctrl-A all of it; Ctrl-D and Ctrl-F recall from the line typed before; extended
// keys and other control codes are ignored; Enter ends the line.
struct LineModel {
  std::string recall;
  std::string line;
  size_t longest = 0;  // the furthest the echo reached

  // Returns true at Enter; false when the codes ran out first.
  bool Read(std::deque<uint8_t>& codes) {
    line.clear();
    longest = 0;
    while (!codes.empty()) {
      const uint8_t c = codes.front();
      codes.pop_front();
      if (c == 0) {
        if (codes.empty()) return false;
        codes.pop_front();
      } else if (c == 0x0D) {
        recall = line;
        return true;
      } else if (c == 0x08 || c == 0x13) {
        if (!line.empty()) line.pop_back();
      } else if (c == 0x1B || c == 0x01) {
        line.clear();
      } else if (c == 0x04) {
        if (line.size() < recall.size()) Add(static_cast<uint8_t>(recall[line.size()]));
      } else if (c == 0x06) {
        while (line.size() < recall.size() && line.size() < 126) {
          Add(static_cast<uint8_t>(recall[line.size()]));
        }
      } else if (c >= 0x20) {
        Add(c);
      }
    }
    return false;
  }
  void Add(uint8_t c) {
    if (line.size() >= 126) return;
    line += static_cast<char>(c);
    if (line.size() > longest) longest = line.size();
  }
};

// The cell `offset` places after (column, row) in reading order.
const rx11::Cell& CellAfter(const rx11::Screen& screen, int column, int row, size_t offset) {
  const size_t index = static_cast<size_t>(column - 1) + offset;
  return screen.At(static_cast<int>(index % 80) + 1, row + static_cast<int>(index / 80));
}

// Types the codes into line input, a line at a time, each started at its own place on a clear
// screen (high enough that no line scrolls): every line must be the model's, echoed in place,
// what was rubbed out blank, the cursor at the start of the row below.
void CheckLineInput(const Codes& codes) {
  rx11::Screen screen;
  rx11::testing::ScriptedKeyboard keyboard;
  for (uint8_t c : codes) keyboard.Key(c);
  rx11::LineInput input;
  LineModel model;
  std::deque<uint8_t> remaining(codes.begin(), codes.end());
  for (int read = 0;; ++read) {
    screen.ClearWindow();
    const int column = 1 + read * 37 % 80, row = 1 + read * 7 % 22;
    screen.MoveCursor(column, row);
    std::string line;
    try {
      line = input.Read(keyboard, screen, [] {});
    } catch (const rx11::testing::ScriptExhausted&) {
      RX11_FUZZ_CHECK(!model.Read(remaining), "line input wanted a key after Enter");
      return;
    }
    RX11_FUZZ_CHECK(model.Read(remaining), "line input ended without Enter");
    RX11_FUZZ_CHECK(line == model.line, "line '" + line + "', expected '" + model.line + "'");
    for (size_t i = 0; i < model.longest; ++i) {
      const uint8_t expected = i < line.size() ? static_cast<uint8_t>(line[i]) : ' ';
      RX11_FUZZ_CHECK(CellAfter(screen, column, row, i).ch == expected,
                      "echo cell " + std::to_string(i) + " of '" + line + "'");
    }
    const int end_row = row + (column - 1 + static_cast<int>(line.size())) / 80 + 1;
    RX11_FUZZ_CHECK(screen.CursorX() == 1 && screen.CursorY() == end_row,
                    "cursor " + std::to_string(screen.CursorX()) + "," +
                        std::to_string(screen.CursorY()) + " after '" + line + "'");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rx11::fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  const bool utf8 = (mode & 1) == 0;
  rx11::DecodedKeys decoded;
  if (mode & 2) {
    const auto bytes = RawBytes(in);
    decoded = Decode(bytes, utf8);
    const Codes codes(decoded.codes.begin(), decoded.codes.end());
    CheckRawRules(bytes, codes, utf8);
    bool ctrl_c = false;
    for (const auto& [b, when] : bytes) ctrl_c = ctrl_c || b == 0x03;
    RX11_FUZZ_CHECK(decoded.break_pressed == ctrl_c, "Ctrl-C seen wrongly");
  } else {
    Typing typing;
    while (!in.Empty()) TypeKey(in, utf8, typing);
    decoded = Decode(typing.bytes, utf8);
    const Codes codes(decoded.codes.begin(), decoded.codes.end());
    RX11_FUZZ_CHECK(codes == typing.codes, "codes " + rx11::fuzz::Hex(codes) + ", expected " +
                                               rx11::fuzz::Hex(typing.codes));
    RX11_FUZZ_CHECK(decoded.break_pressed == typing.ctrl_c, "Ctrl-C seen wrongly");
  }
  CheckLineInput(Codes(decoded.codes.begin(), decoded.codes.end()));
  return 0;
}
