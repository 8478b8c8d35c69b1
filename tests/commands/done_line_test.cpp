/*
 * Checks that SayDone writes one line to the error stream with ESC shown as '?', so that a file
 * name holding ESC[2J cannot clear the screen, and writes nothing when quiet is set.
 */
#include "commands/done_line.h"

#include <gtest/gtest.h>

#include "support/command_rig.h"

namespace rx11 {
namespace {

using testing::CommandRig;
using testing::Invoke;

TEST(SayDone, OneLineWhoseNamesCannotActOnTheTerminalAndNoneWhenQuiet) {
  CommandRig said({});
  Invocation inv = Invoke(Command::kSend);
  SayDone(said.place, inv, "sent 1 message (6 bytes) of a\x1b[2J.syx to the RX11");
  EXPECT_EQ(said.err.str(), "rx11: sent 1 message (6 bytes) of a?[2J.syx to the RX11\n");

  CommandRig quiet({});
  inv.quiet = true;
  SayDone(quiet.place, inv, "sent Start (FA) to the RX11");
  EXPECT_EQ(quiet.err.str(), "");
}

}  // namespace
}  // namespace rx11
