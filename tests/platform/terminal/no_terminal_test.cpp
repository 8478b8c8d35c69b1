#include "platform/terminal/no_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/host/signals.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

int StatusOfSleep(NoTerminal& terminal, std::optional<Time> until) {
  try {
    terminal.Sleep({}, until);
  } catch (const ProgramExit& e) {
    EXPECT_STREQ(e.what(), "");
    return e.status();
  }
  return -1;
}

TEST(NoTerminal, SleepsUntilTheTimeAndHasNoKeys) {
  InstallSignalHandlers();
  SteadyClock clock;
  NoTerminal terminal(clock);
  const Time start = clock.Now();
  EXPECT_EQ(StatusOfSleep(terminal, start + std::chrono::milliseconds(20)), -1);
  EXPECT_GE(clock.Now() - start, std::chrono::milliseconds(20));
  EXPECT_FALSE(terminal.KeyWaiting());
  EXPECT_FALSE(terminal.TakeBreak());
}

// A command has no terminal to show ^C on: Ctrl-C is the shell's 130, like any program's.
TEST(NoTerminal, SignalsEndTheSleepWithTheirStatus) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    InstallSignalHandlers();
    SteadyClock clock;
    NoTerminal terminal(clock);
    raise(signal);
    EXPECT_EQ(StatusOfSleep(terminal, clock.Now() + std::chrono::seconds(5)), 128 + signal);
  }
}

}  // namespace
}  // namespace rx11
