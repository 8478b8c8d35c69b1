/*
 * Checks that a channel typed as 1 to 16, in decimal or hexadecimal, becomes a value from 0 to 15,
 * and that other text ends the program with status 64.
 */
#include "rx11/channel_argument.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/exit_of.h"

namespace rx11 {
namespace {

TEST(SysExChannelArgument, TakesANumberFrom1To16) {
  struct Case {
    std::optional<std::string> argument;
    uint8_t channel;
  };
  // No argument gives 0, as "1" does. "$10" is hexadecimal 16, so 15.
  const Case cases[] = {
      {std::nullopt, 0}, {"1", 0}, {"16", 15}, {"$10", 15}, {"0x10", 15}, {"0XA", 9}, {" 5", 4}, {"+5", 4}, {"005", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument.value_or("(none)"));
    EXPECT_EQ(SysExChannelArgument(c.argument), c.channel);
  }
}

TEST(SysExChannelArgument, RefusesAnythingElseQuotingItPrintably) {
  struct Case {
    std::string argument;
    std::string quoted;
  };
  // 4294967297 is 2 to the 32nd plus 1, which would pass as 1 if it wrapped in 32 bits. Control
  // bytes and a lone FF are quoted as "?", while C3 A9, valid UTF-8, is kept.
  const Case cases[] = {
      {"0", "0"},
      {"17", "17"},
      {"-1", "-1"},
      {"", ""},
      {"5 ", "5 "},
      {"\t5", "?5"},
      {"x", "x"},
      {"$", "$"},
      {"0x", "0x"},
      {"0x11", "0x11"},
      {"4294967297", "4294967297"},
      {"1\x1b[2J", "1?[2J"},
      {"\xff", "?"},
      {"\xc3\xa9", "\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const ProgramExit e = testing::ExitOf([&] { SysExChannelArgument(c.argument); });
    EXPECT_EQ(e.status(), 64);
    EXPECT_EQ(
        std::string(e.what()),
        "rx11: the system-exclusive channel must be a number from 1 to 16, not '" + c.quoted + "'");
  }
}

}  // namespace
}  // namespace rx11
