// UTF-8, code page 437 and Printable against models: the input is a text (a name from a
// command line or a MIDI stack), and again a string of code page 437 bytes (a screen's).

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/text/cp437.h"
#include "platform/text/printable.h"
#include "platform/text/utf8.h"
#include "reference_utf8.h"

namespace {

using rx11::fuzz::Hex;

// The decoder finds the same sequence as the standard's table at every byte.
void CheckDecoder(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t got = 0, expected = 0;
    const size_t length = rx11::DecodeUtf8(text, i, got);
    const size_t expected_length = rx11::fuzz::ReferenceDecode(text, i, expected);
    RX11_FUZZ_CHECK(length == expected_length, Hex(text.substr(i, 4)) + " length " +
                                                   std::to_string(length) + ", expected " +
                                                   std::to_string(expected_length));
    RX11_FUZZ_CHECK(length == 0 || got == expected, Hex(text.substr(i, 4)));
  }
}

// Printable keeps every character but control codes, and puts one '?' for each of those and
// for each byte that is not part of a well-formed sequence.
std::string ReferencePrintable(std::string_view text) {
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t length = rx11::fuzz::ReferenceDecode(text, i, c);
    if (length == 0) {
      shown += '?';
      ++i;
      continue;
    }
    shown += rx11::fuzz::IsControl(c) ? std::string("?") : std::string(text.substr(i, length));
    i += length;
  }
  return shown;
}

void CheckPrintable(std::string_view text) {
  const std::string shown = rx11::Printable(text);
  RX11_FUZZ_CHECK(shown == ReferencePrintable(text), Hex(text) + " gave " + Hex(shown));
  RX11_FUZZ_CHECK(rx11::fuzz::IsShowable(shown), Hex(shown));
  RX11_FUZZ_CHECK(rx11::Printable(shown) == shown, "not stable: " + Hex(shown));
}

// The byte a character becomes on the screen: one a character or invalid byte, never a
// control code, and one whose glyph is that character; '?' only where no byte shows it.
void CheckCp437FromUtf8(std::string_view text) {
  const std::string bytes = rx11::Cp437FromUtf8(text);
  size_t unit = 0;
  for (size_t i = 0; i < text.size(); ++unit) {
    char32_t c = 0;
    const size_t length = rx11::fuzz::ReferenceDecode(text, i, c);
    RX11_FUZZ_CHECK(unit < bytes.size(), "too few bytes for " + Hex(text));
    const auto byte = static_cast<uint8_t>(bytes[unit]);
    RX11_FUZZ_CHECK(byte >= 0x20, Hex(text) + " gave a control code");
    if (length != 0 && byte != '?') {
      RX11_FUZZ_CHECK(rx11::Cp437Glyph(byte) == c, Hex(text.substr(i, length)));
    }
    if (length != 0 && byte == '?' && c != U'?') {
      for (int b = 0x20; b < 0x100; ++b) {
        RX11_FUZZ_CHECK(rx11::Cp437Glyph(static_cast<uint8_t>(b)) != c,
                        Hex(text.substr(i, length)) + " has a byte but became '?'");
      }
    }
    i += length ? length : 1;
  }
  RX11_FUZZ_CHECK(unit == bytes.size(), "too many bytes for " + Hex(text));
}

// Screen bytes written out as their glyphs in UTF-8 and read back give the same bytes; the
// control codes' pictures are shown but never read back as control codes (00 shows blank).
void CheckGlyphsRoundTrip(std::string_view screen_bytes) {
  std::string utf8, printable_bytes;
  for (char ch : screen_bytes) {
    const auto b = static_cast<uint8_t>(ch);
    utf8 += rx11::fuzz::EncodeUtf8(rx11::Cp437Glyph(b));
    printable_bytes += b == 0 ? ' ' : b < 0x20 ? '?' : ch;
  }
  RX11_FUZZ_CHECK(rx11::Cp437FromUtf8(utf8) == printable_bytes, Hex(screen_bytes));
  RX11_FUZZ_CHECK(rx11::Printable(utf8) == utf8, "a glyph is not printable: " + Hex(screen_bytes));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int b = 0x20; b < 0x100; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const auto back = rx11::Cp437FromUnicode(rx11::Cp437Glyph(byte));
    RX11_FUZZ_CHECK(back && *back == byte, "the glyph of " + std::to_string(b));
  }
  for (int b = 1; b < 0x20; ++b) {
    RX11_FUZZ_CHECK(!rx11::Cp437FromUnicode(rx11::Cp437Glyph(static_cast<uint8_t>(b))),
                    "the picture of control code " + std::to_string(b) + " can be typed");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckDecoder(text);
  CheckPrintable(text);
  CheckCp437FromUtf8(text);
  CheckGlyphsRoundTrip(text);
  return 0;
}
