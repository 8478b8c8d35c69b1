#include "platform/terminal/no_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "platform/host/signals.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

int StatusOf(const std::function<void()>& look) {
  try {
    look();
  } catch (const ProgramExit& e) {
    EXPECT_STREQ(e.what(), "");
    return e.status();
  }
  return -1;
}

int StatusOfSleep(NoTerminal& terminal, std::optional<Time> until) {
  return StatusOf([&] { terminal.Sleep({}, until); });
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

// A command has no terminal to show ^C on: Ctrl-C is the shell's 130, like any program's. A
// signal ends a sleep, and every look for a key, so that a loop that never sleeps ends too.
TEST(NoTerminal, SignalsEndTheSleepAndEveryLookForAKeyWithTheirStatus) {
  InstallSignalHandlers();
  AcceptSignals();
  SteadyClock clock;
  NoTerminal terminal(clock);
  const struct {
    const char* name;
    std::function<void()> look;
  } looks[] = {
      {"sleep", [&] { terminal.Sleep({}, clock.Now() + std::chrono::seconds(5)); }},
      {"key waiting", [&] { terminal.KeyWaiting(); }},
      {"break", [&] { terminal.TakeBreak(); }},
  };
  for (int signal : {SIGINT, SIGTERM}) {
    for (const auto& look : looks) {
      SCOPED_TRACE(std::to_string(signal) + " at " + look.name);
      raise(signal);
      EXPECT_EQ(StatusOf(look.look), 128 + signal);
    }
  }
}

}  // namespace
}  // namespace rx11
