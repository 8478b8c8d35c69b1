#include "platform/text/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rx11 {
namespace {

TEST(Cp437, GlyphsOfControlCodesAsciiAndTheUpperHalf) {
  const struct {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x08, U'\u25D8'}, {0x0A, U'\u25D9'},
      {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},
      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0x9E, U'\u20A7'},
      {0xB0, U'\u2591'}, {0xC4, U'\u2500'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'},
      {0xF9, U'\u2219'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Cp437Glyph(c.byte), c.glyph);
  }
}

// Every byte has its own glyph, so nothing on the screen is ambiguous and the reverse map is
// exact for every character that can be typed.
TEST(Cp437, EveryByteFromOneUpHasADistinctGlyph) {
  std::set<char32_t> glyphs;
  for (int byte = 1; byte < 0x100; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_TRUE(glyphs.insert(Cp437Glyph(static_cast<uint8_t>(byte))).second);
  }
}

TEST(Cp437, TypedGlyphsOfPrintableBytesMapBack) {
  for (int byte = 0x20; byte < 0x100; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<uint8_t>(byte))), byte);
  }
}

// A typed note sign would otherwise be Enter, a typed left arrow Esc.
TEST(Cp437, TypedGlyphsOfControlCodesGiveNoKey) {
  for (int byte = 1; byte < 0x20; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<uint8_t>(byte))), std::nullopt);
  }
}

TEST(Cp437, TypedCharactersWithoutACodePage437FormHaveNone) {
  for (char32_t c : {U'\u20AC', U'\u0153', U'\u00C0', U'\u3042', U'\U0001F600', char32_t{0}}) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    EXPECT_EQ(Cp437FromUnicode(c), std::nullopt);
  }
}

TEST(Cp437, Utf8TextBecomesCodePage437WithQuestionMarksForTheRest) {
  const struct {
    std::string text, bytes;
  } cases[] = {
      {"USB MIDI 1", "USB MIDI 1"},
      {"\xC3\x9C"
       "ber \xE2\x96\x91",
       "\x9A"
       "ber \xB0"},           // \u00DC, a light shade
      {"\xE2\x82\xAC", "?"},  // the euro sign has no form
      {"a\x1B"
       "b\x7F",
       "a?b?"},               // control codes
      {"\xE2\x99\xAA", "?"},  // the picture of 0D is not 0D
      {"\xC3(", "?("},        // a sequence cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Cp437FromUtf8(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace rx11
