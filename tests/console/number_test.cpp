/*
 * Checks the parser that turns a text into a signed 32-bit number: blanks in front, a sign, then
 * decimal digits or $ and hexadecimal ones. A result of 0 means success; any other goes with a
 * value of 0.
 */
#include "console/number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace rx11 {
namespace {

TEST(ParseNumber, ConvertsValidTexts) {
  struct Case {
    std::string text;
    int32_t value;
  };
  // Decimal texts must fit the signed range, but $ takes the full 32 bits as a pattern: $FFFFFFFF
  // is -1, so with a minus it is 1, and -$80000000 wraps to itself. Leading zeros do not count
  // towards the length.
  const Case cases[] = {
      {"0", 0},
      {"16", 16},
      {"007", 7},
      {"+5", 5},
      {"-5", -5},
      {"-0", 0},
      {"   12", 12},
      {"  -12", -12},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"00000000000000000002147483647", 2147483647},
      {"$10", 16},
      {"$ff", 255},
      {"$aBcD", 0xABCD},
      {"+$10", 16},
      {"-$10", -16},
      {" $1", 1},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"-$80000000", INT32_MIN},
      {"$000000001", 1},
      {"$0000000000FFFFFFFF", -1},
      {"$0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    int32_t value = 99;
    EXPECT_EQ(ParseNumber(c.text, value), 0);
    EXPECT_EQ(value, c.value);
  }
}

TEST(ParseNumber, RefusesInvalidTextsWithValueZero) {
  // 2147483648 is one too many in decimal, though $80000000 is taken. The text with the NUL is
  // given its length, or it would end after the 1 and be valid. \xB1 and 5 are separate literals
  // because the escape would take in the 5.
  const std::string cases[] = {
      "",
      " ",
      "+",
      "-",
      "$",
      "-$",
      "+$",
      "16 ",
      "16\t",
      "\t16",
      "- 5",
      "+ 5",
      "$ 5",
      "$-5",
      "--5",
      "+-5",
      "1a",
      "a1",
      "1.0",
      "1,000",
      "1e3",
      "0x10",
      "2147483648",
      "-2147483649",
      "99999999999999999999999",
      "$123456789",
      "$FFFFFFFF0",
      "$G",
      "$1G",
      "$10 ",
      std::string("1\0", 2),
      "\xB1"
      "5",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE("'" + text + "'");
    int32_t value = 99;
    EXPECT_NE(ParseNumber(text, value), 0);
    EXPECT_EQ(value, 0);
  }
}

}  // namespace
}  // namespace rx11
