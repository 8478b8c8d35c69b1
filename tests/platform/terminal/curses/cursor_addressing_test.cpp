/*
 * Checks that CanPlaceCursor accepts common terminal types and refuses those that are unknown or
 * cannot address the cursor. The answers depend on the terminfo entries installed on the machine
 * that runs the test.
 */
#include "platform/terminal/curses/cursor_addressing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace rx11 {
namespace {

TEST(CursorAddressing, OnlyATerminalThatTerminfoKnowsWithCursorAddressingCanShowTheMenus) {
  struct Case {
    std::string type;
    bool can;
  };
  const Case cases[] = {
      {"xterm", true},
      {"xterm-256color", true},
      {"vt100", true},
      {"linux", true},
      {"dumb", false},
      {"", false},
      {"no-such-terminal", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("TERM=" + c.type);
    EXPECT_EQ(CanPlaceCursor(c.type, STDERR_FILENO), c.can);
  }
}

}  // namespace
}  // namespace rx11
