// Hex text as the .syx reader and send's files of messages read it: the bytes, the line each
// byte is on, and where a word is not hex bytes.

#include "commands/io/hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"

namespace rx11 {
namespace {

using testing::Hex;

std::vector<uint8_t> Text(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(HexText, TellsTextFromBinaryBytes) {
  EXPECT_TRUE(IsText(Text("F0 43 10\r\n\t03 7E 00 F7\n")));
  // The literal is split after the byte order mark because a hex escape takes in every hex digit
  // that follows: unsplit, \xBF would swallow the F0.
  EXPECT_TRUE(IsText(Text("\xEF\xBB\xBF"
                          "F0 F7")));
  EXPECT_FALSE(IsText(Text("\xF0"
                           "C\x10\x03~\x00\xF7")));
  // A byte order mark is passed over only at the very start; further in, its bytes make the input
  // binary.
  EXPECT_FALSE(IsText(Text("F0 43 \xEF\xBB\xBF F7")));
}

// A word may hold several pairs, as 4310 does, and the case of the digits does not matter.
TEST(HexText, ReadsPairsSeparatedOrOneAfterTheOther) {
  const HexBytes hex = ParseHexText(Text("\xEF\xBB\xBF"
                                         "f0 4310\r\n\n  037e00F7"));
  EXPECT_EQ(hex.problem, "");
  EXPECT_EQ(Hex(hex.bytes), "F0 43 10 03 7E 00 F7");
}

// The CR LF ends one line, not two, and columns count from 1 with blanks included: two blanks, 10
// at column 3, a blank, then 0G at column 6.
TEST(HexText, CountsTheColumnOfABadPairFromItsOwnLine) {
  EXPECT_EQ(ParseHexText(Text("F0 43\r\n  10 0G F7\n")).problem,
            "holds '0G' at line 2, column 6, which is not hex bytes");
}

TEST(HexLines, PutsEachByteOnItsLineTakingTheLogsSentLinesAndPassingOverItsReceived) {
  const HexLines hex = ParseHexLines(Text("\xEF\xBB\xBF"
                                          "99 24 64\r\n"
                                          "  > F8\n"
                                          "< F0 43 10 F7\n"
                                          "\n"
                                          "8924 00"));
  EXPECT_EQ(hex.problem, "");
  EXPECT_EQ(Hex(hex.bytes), "99 24 64 F8 89 24 00");
  EXPECT_EQ(hex.lines, (std::vector<size_t>{1, 1, 1, 2, 5, 5, 5}));
}

TEST(HexLines, SaysTheLineAndColumnOfTheFirstPairThatIsNoByte) {
  const struct {
    std::string text;
    size_t line;
    std::string problem;
  } cases[] = {
      {"99 24 64\n> F0 4x F7\n", 2, "'4x' at column 6 is not hex bytes"},
      {"F0 43F\n", 1, "'F' at column 6 is not hex bytes"},
      {"< anything at all\n>F0 < F7", 2, "'<' at column 5 is not hex bytes"},
      {" \r\n< F0\n\n", 0, "holds only blanks and line ends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const HexLines hex = ParseHexLines(Text(c.text));
    EXPECT_EQ(hex.line, c.line);
    EXPECT_EQ(hex.problem, c.problem);
  }
}

// Sixteen characters are shown whole and a seventeenth becomes three dots. The escape character
// turns into a question mark, so a quoted word cannot send control sequences to a terminal.
TEST(HexText, QuotesAWordPrintableAndCutAfterSixteenCharacters) {
  EXPECT_EQ(ShownWord(Text("0123456789abcdef")), "0123456789abcdef");
  EXPECT_EQ(ShownWord(Text("0123456789abcdefg")), "0123456789abcdef...");
  EXPECT_EQ(ShownWord(Text("F0\x1B[2J")), "F0?[2J");
}

TEST(HexText, WritesAMessageAsALineOfUpperCasePairs) {
  EXPECT_EQ(HexLine(std::vector<uint8_t>{0xF0, 0x43, 0x0a, 0xF7}), "F0 43 0A F7\n");
}

}  // namespace
}  // namespace rx11
