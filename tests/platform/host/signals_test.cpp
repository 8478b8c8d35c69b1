#include "platform/host/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>

#include <functional>
#include <future>
#include <map>
#include <thread>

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

// SIGIO is held while the MIDI connection starts its threads, then taken at once by the thread
// that accepted it, with no sleep in between.
TEST(Signals, InputSignalIsHeldUntilAcceptedThenArrivesAtOnce) {
  InstallSignalHandlers();
  raise(SIGIO);
  EXPECT_FALSE(TakeInputSignal());
  AcceptInputSignal();
  EXPECT_TRUE(TakeInputSignal()) << "the held signal arrives once accepted";
  raise(SIGIO);
  EXPECT_TRUE(TakeInputSignal());
  EXPECT_FALSE(TakeInputSignal());
  NoteInputSignal();
  EXPECT_TRUE(TakeInputSignal());
}

bool Blocked(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

// A library thread started between the two calls keeps every signal blocked, SIGIO too, after
// the program's thread has accepted SIGIO.
TEST(Signals, AThreadStartedWhileTheConnectionOpensTakesNoSignal) {
  InstallSignalHandlers();
  std::promise<void> accepted;
  std::map<int, bool> in_thread;
  std::thread library([&accepted, &in_thread, ready = accepted.get_future()] {
    ready.wait();
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGIO})
      in_thread[signal] = Blocked(signal);
  });
  AcceptInputSignal();
  accepted.set_value();
  library.join();
  for (const auto& [signal, blocked] : in_thread) {
    SCOPED_TRACE(signal);
    EXPECT_TRUE(blocked);
    EXPECT_EQ(Blocked(signal), signal != SIGIO) << "on the program's thread";
  }
  EXPECT_EQ(in_thread.size(), 5u);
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
