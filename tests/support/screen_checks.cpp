/*
 * Checks a screen's text and colours row by row against expected lines.
 */
#include "support/screen_checks.h"

#include <gtest/gtest.h>

namespace rx11::testing {

std::string Row(std::string_view text) {
  std::string row(text);
  // Longer text is cut to 80 characters.
  row.resize(80, ' ');
  return row;
}

void ExpectWhiteOnBlackScreen(const Screen& screen, std::span<const std::string_view> rows) {
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const size_t index = static_cast<size_t>(row - 1);
    EXPECT_EQ(screen.RowText(row), Row(index < rows.size() ? rows[index] : ""));
    for (int column = 1; column <= 80; ++column) {
      // A wrong attribute ends the whole check here, while wrong text lets it go on.
      ASSERT_EQ(screen.At(column, row).attr, kWhiteOnBlack);
    }
  }
}

}  // namespace rx11::testing
