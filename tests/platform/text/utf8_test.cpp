/*
 * Encodes code points on both sides of each change in UTF-8 length, then decodes them and compares
 * bytes, length and value.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace rx11 {
namespace {

TEST(Utf8, AppendedCodePointsDecodeBackAtEveryLengthBoundary) {
  struct Case {
    char32_t code_point;
    std::string bytes;
  };
  const Case cases[] = {
      {U'\0', std::string(1, '\0')},
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x266A, "\xE2\x99\xAA"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.code_point));
    // The leading x shows that appending keeps existing text and that decoding starts at the given
    // offset, returning the bytes used, such as 3 for 0x266A.
    std::string text = "x";
    AppendUtf8(c.code_point, text);
    EXPECT_EQ(text, "x" + c.bytes);
    char32_t decoded = 0;
    EXPECT_EQ(DecodeUtf8(text, 1, decoded), c.bytes.size());
    EXPECT_EQ(decoded, c.code_point);
  }
}

}  // namespace
}  // namespace rx11
