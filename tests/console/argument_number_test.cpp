/*
 * Checks the number parser for command line arguments, which takes 0x as well as $ before
 * hexadecimal digits. It returns 0 for a good text and otherwise the position of the offending
 * character, counted from 1, with the value set to 0.
 */
#include "console/argument_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace rx11 {
namespace {

TEST(ParseArgumentNumber, TakesZeroXWhereDollarStands) {
  struct Case {
    std::string text;
    int32_t value;
  };
  const Case cases[] = {
      {"0x24", 36},   {"0X24", 36},       {"0xff", 255},      {"$24", 36},    {"24", 24},
      {"0", 0},       {"00", 0},          {"0x0", 0},         {"-0x10", -16}, {"+0x10", 16},
      {"  0x10", 16}, {"0xFFFFFFFF", -1}, {"0x000000001", 1}, {"-5", -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    // Starts at 99 so that a value left untouched shows.
    int32_t value = 99;
    EXPECT_EQ(ParseArgumentNumber(c.text, value), 0);
    EXPECT_EQ(value, c.value);
  }
}

TEST(ParseArgumentNumber, RefusesWhatIsNoNumberWithValueZero) {
  const std::string cases[] = {
      "",     "0x",  "0X",    "-0x",         "0x 5", "0x-5", "0x$5", "$0x5",  "00x5",
      "0 x5", "x24", "0x24 ", "0x123456789", "0xG",  "0x1G", "1x24", "0b101", "16\t",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE("'" + text + "'");
    int32_t value = 99;
    EXPECT_NE(ParseArgumentNumber(text, value), 0);
    EXPECT_EQ(value, 0);
  }
}

TEST(ParseArgumentNumber, NamesTheOffendingCharacterOfTheTextAsGiven) {
  int32_t value = 0;
  // G is the fourth character here; with 0x shortened to $ it would be the third, so the position
  // has to refer to the text before any such change.
  EXPECT_EQ(ParseArgumentNumber("0x1G", value), 4);
  EXPECT_EQ(ParseArgumentNumber(" -0xZ", value), 5);
  EXPECT_EQ(ParseArgumentNumber("1G", value), 2);
}

}  // namespace
}  // namespace rx11
