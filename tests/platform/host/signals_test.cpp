#include "platform/host/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "platform/program_exit.h"

namespace rx11 {
namespace {

constexpr int kHandled[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                            SIGVTALRM, SIGPROF, SIGXCPU, SIGWINCH, SIGIO};

bool WakeReadable() {
  pollfd fd{SignalWakeFd(), POLLIN, 0};
  return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN);
}

const struct {
  int signal;
  std::function<bool()> take;
} kFlagged[] = {
    {SIGINT, TakeInterruptSignal},
    {SIGWINCH, TakeResizeSignal},
    {SIGIO, TakeInputSignal},
};

// A signal that comes while the connection starts its threads waits until the program's thread
// accepts it, then arrives at once; after that each arrives when it is sent, without a sleep,
// so that a loop that never sleeps still sees it.
TEST(Signals, HeldUntilAcceptedThenEachArrivesAtOnceAndIsTakenOnce) {
  InstallSignalHandlers();
  for (const auto& c : kFlagged) {
    SCOPED_TRACE(c.signal);
    raise(c.signal);
    EXPECT_FALSE(c.take());
  }
  AcceptSignals();
  for (const auto& c : kFlagged) {
    SCOPED_TRACE(c.signal);
    EXPECT_TRUE(c.take()) << "the held signal arrives once accepted";
    EXPECT_FALSE(c.take());
    raise(c.signal);
    EXPECT_TRUE(c.take());
    EXPECT_FALSE(c.take());
  }
  NoteInputSignal();
  EXPECT_TRUE(TakeInputSignal());
  ClearSignalWake();  // for the tests that run after this one in the same process
}

// A sleep that begins after a signal came, when its flag has already been looked at, must not
// wait for something else to wake it.
TEST(Signals, EachSignalMakesTheWakeUpDescriptorReadableUntilCleared) {
  InstallSignalHandlers();
  AcceptSignals();
  ClearSignalWake();
  ASSERT_FALSE(WakeReadable());
  for (const auto& c : kFlagged) {
    SCOPED_TRACE(c.signal);
    raise(c.signal);
    EXPECT_TRUE(WakeReadable());
    EXPECT_TRUE(WakeReadable()) << "looking does not clear it";
    ClearSignalWake();
    EXPECT_FALSE(WakeReadable());
    c.take();
  }
}

bool Blocked(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

// A library thread started between the two calls keeps every signal blocked after the
// program's thread has accepted them.
TEST(Signals, AThreadStartedWhileTheConnectionOpensTakesNoSignal) {
  InstallSignalHandlers();
  std::promise<void> accepted;
  std::map<int, bool> in_thread;
  std::thread library([&in_thread, ready = accepted.get_future()] {
    ready.wait();
    for (int signal : kHandled) in_thread[signal] = Blocked(signal);
  });
  AcceptSignals();
  accepted.set_value();
  library.join();
  for (const auto& [signal, blocked] : in_thread) {
    SCOPED_TRACE(signal);
    EXPECT_TRUE(blocked);
    EXPECT_FALSE(Blocked(signal)) << "on the program's thread";
  }
  EXPECT_EQ(in_thread.size(), std::size(kHandled));
}

// A write to a pipe whose reader is gone fails with EPIPE instead of killing the program.
TEST(Signals, BrokenPipesAreIgnored) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        struct sigaction action {};
        sigaction(SIGPIPE, nullptr, &action);
        std::exit(action.sa_handler == SIG_IGN ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// In a child process of its own: the flag stays set for good. Every signal whose default
// action ends a process, Ctrl-\ and a CPU-time limit among them, ends the program so, with
// 128 + its number; SIGINT only through its own flag.
TEST(Signals, TerminationIsKeptForEveryLaterLookAndEndsTheProgram) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                     SIGXCPU}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          AcceptSignals();
          raise(signal);
          const bool kept = TerminationSignal() == signal && TerminationSignal() == signal;
          try {
            EndIfTerminated();
          } catch (const ProgramExit& e) {
            std::exit(kept && e.status() == 128 + signal && TerminationSignal() == signal ? 0 : 1);
          }
          std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
  }
  ClearSignalWake();  // the child shares the descriptor and made it readable
}

// The statuses a run ended by a signal is stopped with (the Stop a clock owes, the line saying
// how far it got) are those of the signals that end it, no other.
TEST(Signals, TheStatusesOfTheSignalsThatEndTheProgram) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                     SIGPROF, SIGXCPU}) {
    EXPECT_TRUE(IsSignalStatus(128 + signal)) << signal;
  }
  for (int signal : {SIGPIPE, SIGXFSZ, SIGSEGV, SIGABRT, SIGKILL, SIGWINCH, SIGIO}) {
    EXPECT_FALSE(IsSignalStatus(128 + signal)) << signal;
  }
  for (int status : {0, 1, 64, 65, 66, 69, 70, 74, 255}) EXPECT_FALSE(IsSignalStatus(status));
}

// SIGINT is a command's Ctrl-C: its own flag, 130, and no termination that later waits see.
TEST(Signals, AnInterruptIsNoTermination) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        AcceptSignals();
        raise(SIGINT);
        const bool apart = TerminationSignal() == 0;
        try {
          EndIfSignalled();
        } catch (const ProgramExit& e) {
          std::exit(apart && e.status() == 130 && TerminationSignal() == 0 ? 0 : 1);
        }
        std::exit(2);
      },
      ::testing::ExitedWithCode(0), "");
  ClearSignalWake();
}

}  // namespace
}  // namespace rx11
