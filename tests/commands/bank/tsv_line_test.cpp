/*
 * Checks the tab-separated line that shows one bank: its number, then a description and a state
 * for the pattern half and for the parameter half. Most cases start from a record in which both
 * halves are whole and change one thing, so the other columns show that the change stayed in its
 * half.
 */
#include "commands/bank/tsv_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/command_rig.h"

namespace rx11 {
namespace {

using message::Dump;

void Describe(Description& desc, const std::string& cp437) {
  Assign(desc, cp437);
}

// Both dumps go in complete, with checksum and closing F7, so that a test can spoil one byte and
// know it is the cause of the new state.
BankRecord WholeBank() {
  BankRecord rec{};
  const std::vector<uint8_t> pattern = testing::WholeDump(Dump::kPatternSong);
  const std::vector<uint8_t> param = testing::WholeDump(Dump::kParameter);
  std::copy(pattern.begin(), pattern.end(), rec.PatternDump.begin());
  std::copy(param.begin(), param.end(), rec.ParamDump.begin());
  Describe(rec.PatternDesc, "Song");
  Describe(rec.ParamDesc, "Kit");
  return rec;
}

TEST(TsvLine, GivesTheBankThenEachHalfsDescriptionAndState) {
  EXPECT_EQ(TsvLine(7, WholeBank()), "7\tSong\twhole\tKit\twhole");
  // The empty columns keep their tabs, so a reader can still split the line into five.
  EXPECT_EQ(TsvLine(0, BankRecord{}), "0\t\tempty\t\tempty");
}

TEST(TsvLine, NamesEachStateOfAHalf) {
  struct Case {
    const char* name;
    void (*change)(BankRecord&);
    std::string line;
  };
  // The parameter dump has 196 bytes: 194 is the checksum, 195 the F7. The FF fill runs from 50
  // through 50 + 8160 = 8210, the pattern dump's full length, so its F7 goes too. A description
  // length of 0 makes a half empty even though its dump is still whole.
  const Case cases[] = {
      {"a data byte changed", [](BankRecord& r) { r.PatternDump[100] ^= 1; },
       "3\tSong\tdamaged\tKit\twhole"},
      {"the checksum changed", [](BankRecord& r) { r.ParamDump[194] ^= 1; },
       "3\tSong\twhole\tKit\tdamaged"},
      {"cut short by a key",
       [](BankRecord& r) { std::fill_n(r.PatternDump.begin() + 50, 8160, 0xFF); },
       "3\tSong\tnot whole\tKit\twhole"},
      {"no F7", [](BankRecord& r) { r.ParamDump[195] = 0; }, "3\tSong\twhole\tKit\tnot whole"},
      {"no description", [](BankRecord& r) { r.ParamDesc.length = 0; }, "3\tSong\twhole\t\tempty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BankRecord rec = WholeBank();
    c.change(rec);
    EXPECT_EQ(TsvLine(3, rec), c.line);
  }
}

TEST(TsvLine, ShowsControlCodesAsQuestionMarksAndOtherBytesAsTheirGlyphs) {
  BankRecord rec = WholeBank();
  // A tab let through would add a column, and an escape would start a terminal sequence; with the
  // escape replaced, "[2J" is plain text.
  Describe(rec.PatternDesc, "Caf\x82\tGroove\x01\x7F\x1B[2J");  // 82: e acute
  Describe(rec.ParamDesc, "\xE1-\xAB \xDB");                    // sharp s, one half, a block
  EXPECT_EQ(TsvLine(1, rec),
            "1\tCaf\xC3\xA9?Groove???[2J\twhole\t\xC3\x9F-\xC2\xBD \xE2\x96\x88\twhole");
}

TEST(TsvLine, KeepsTheFirst25CharactersOfALongerLengthByte) {
  BankRecord rec = WholeBank();
  Describe(rec.PatternDesc, std::string(25, 'x'));
  // Set after Describe, so the text is still 25 characters and only the length byte claims more.
  rec.PatternDesc.length = 200;
  EXPECT_EQ(TsvLine(2, rec), "2\t" + std::string(25, 'x') + "\twhole\tKit\twhole");
}

}  // namespace
}  // namespace rx11
