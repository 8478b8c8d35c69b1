#include "rx11/drums.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace rx11 {
namespace {

// The text of cell `cell` (0-based) of a grid line whose cells are `width` wide, without the
// blanks that pad it.
std::string Cell(std::string_view line, size_t cell, size_t width) {
  if (cell * width >= line.size()) return "";
  std::string text(line.substr(cell * width, width));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The "k - " entries of variation lines, read column by column: the numbers that start a
// field after a run of blanks.
std::vector<int> VariationNumbers(const InstrumentGroup& group) {
  std::vector<std::vector<int>> rows;
  for (uint8_t i = 0; i < group.line_count; ++i) {
    std::string_view line = group.variation_lines[i];
    std::vector<int> row;
    for (size_t pos = 0; pos + 4 <= line.size(); ++pos) {
      const bool field_start = pos == 0 || (pos >= 2 && line.substr(pos - 2, 2) == "  ");
      if (field_start && line[pos] >= '1' && line[pos] <= '9' && line.substr(pos + 1, 3) == " - ") {
        row.push_back(line[pos] - '0');
      }
    }
    rows.push_back(row);
  }
  std::vector<int> numbers;
  for (size_t column = 0; column < 4; ++column) {
    for (const auto& row : rows) {
      if (column < row.size()) numbers.push_back(row[column]);
    }
  }
  return numbers;
}

TEST(DrumGrid, ShowsEveryDrumUnderItsLetterInColumnOrder) {
  for (uint8_t index = 0; index < kDrumCount; ++index) {
    const char letter = static_cast<char>(kFirstDrumKey + index);
    SCOPED_TRACE(std::string(1, letter));
    EXPECT_EQ(Cell(kDrumGridLines[index % 4], index / 4, 19),
              std::string(1, letter) + " - " + std::string(kDrumNames[index]));
  }
  EXPECT_EQ(kLastDrumKey, kFirstDrumKey + kDrumCount - 1);
}

TEST(GroupGrid, ShowsEveryGroupUnderItsKeyInColumnOrder) {
  for (uint8_t index = 0; index < kInstrumentGroupCount; ++index) {
    const char key = static_cast<char>(kFirstGroupKey + index);
    SCOPED_TRACE(std::string(1, key));
    EXPECT_EQ(Cell(kGroupGridLines[index % 3], index / 3, 22),
              std::string(1, key) + " - " + std::string(kInstrumentGroups[index].name));
  }
  EXPECT_EQ(kLastGroupKey, kFirstGroupKey + kInstrumentGroupCount - 1);
}

TEST(InstrumentGroups, VariationLinesListExactlyTheVariationsOneToN) {
  for (const InstrumentGroup& group : kInstrumentGroups) {
    SCOPED_TRACE(std::string(group.name));
    std::vector<int> expected;
    for (int n = 1; n <= group.variation_count; ++n) expected.push_back(n);
    EXPECT_EQ(VariationNumbers(group), expected);
  }
}

TEST(InstrumentGroups, GroupsAreTheDrumsWhoseInstrumentCanChange) {
  for (const InstrumentGroup& group : kInstrumentGroups) {
    SCOPED_TRACE(std::string(group.name));
    int found = 0;
    for (std::string_view name : kDrumNames) found += name == group.name;
    EXPECT_EQ(found, 1);
  }
}

TEST(DrumVocabulary, EveryLineFitsAWindowRowWithoutWrapping) {
  std::vector<std::string_view> lines(kDrumGridLines.begin(), kDrumGridLines.end());
  lines.insert(lines.end(), kGroupGridLines.begin(), kGroupGridLines.end());
  for (const InstrumentGroup& group : kInstrumentGroups) {
    for (uint8_t i = 0; i < group.line_count; ++i) lines.push_back(group.variation_lines[i]);
  }
  for (std::string_view line : lines) {
    SCOPED_TRACE(std::string(line));
    EXPECT_LT(line.size(), 80u);
    EXPECT_NE(line.back(), ' ');
  }
}

}  // namespace
}  // namespace rx11
