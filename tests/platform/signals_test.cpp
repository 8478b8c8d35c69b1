#include "platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <functional>

namespace rx11 {
namespace {

// Lets the signals that are held outside the program's sleeps arrive.
void SleepBriefly() {
  timespec no_time{};
  ppoll(nullptr, 0, &no_time, WaitMask());
}

// A signal that comes while the program is busy is held until it sleeps, so that a check just
// before the sleep cannot miss it.
TEST(Signals, HeldUntilTheSleepThenTakenOnce) {
  InstallSignalHandlers();
  const struct {
    int signal;
    std::function<bool()> take;
  } cases[] = {
      {SIGINT, TakeInterruptSignal},
      {SIGWINCH, TakeResizeSignal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    raise(c.signal);
    EXPECT_FALSE(c.take());
    SleepBriefly();
    EXPECT_TRUE(c.take());
    EXPECT_FALSE(c.take());
  }
}

TEST(Signals, InputSignalArrivesAtOnce) {
  InstallSignalHandlers();
  raise(SIGIO);
  EXPECT_TRUE(TakeInputSignal());
  EXPECT_FALSE(TakeInputSignal());
  NoteInputSignal();
  EXPECT_TRUE(TakeInputSignal());
}

TEST(Signals, TerminationIsKeptForEveryLaterWait) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    InstallSignalHandlers();
    raise(signal);
    SleepBriefly();
    EXPECT_EQ(TerminationSignal(), signal);
    EXPECT_EQ(TerminationSignal(), signal);
  }
}

}  // namespace
}  // namespace rx11
