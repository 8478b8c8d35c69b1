#include "platform/terminal/fatal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace rx11 {

namespace {

// Those the program's waits end it at (SIGQUIT, SIGUSR1, ...) are not among them: their
// handlers only set a flag.
constexpr std::array kFatal = {SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE,
                               SIGSEGV, SIGSTKFLT, SIGPWR,  SIGSYS};

// What the handler needs, set before any handler can run: it may touch nothing else.
struct Guard {
  int input_fd = -1;
  int output_fd = -1;
  termios modes{};
  int flags = 0;
  char restore[kMaxRestore] = {};
  size_t restore_length = 0;
  volatile sig_atomic_t armed = 0;
  bool taken[NSIG] = {};
};
Guard guard;

// Only async-signal-safe calls: write, tcsetattr, fcntl, raise.
void GiveBackAndEnd(int signal) {
  if (guard.armed) {
    guard.armed = 0;
    size_t done = 0;
    while (done < guard.restore_length) {
      const ssize_t n = write(guard.output_fd, guard.restore + done, guard.restore_length - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    tcsetattr(guard.input_fd, TCSANOW, &guard.modes);
    fcntl(guard.input_fd, F_SETFL, guard.flags);
  }
  // The action is the default again (SA_RESETHAND), and the signal is blocked until this
  // returns: then it ends the program. A fault that raised it would repeat at once anyway.
  raise(signal);
}

void Take(int signal) {
  struct sigaction old {};
  if (sigaction(signal, nullptr, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = GiveBackAndEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  guard.taken[signal] = sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

void GuardTerminal(int input_fd, int output_fd, const termios& modes, int flags,
                   std::string_view restore) {
  guard.input_fd = input_fd;
  guard.output_fd = output_fd;
  guard.modes = modes;
  guard.flags = flags;
  guard.restore_length = std::min(restore.size(), kMaxRestore);
  std::memcpy(guard.restore, restore.data(), guard.restore_length);
  guard.armed = 1;
  for (int signal : kFatal) Take(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Take(signal);
}

void ReleaseTerminal() {
  guard.armed = 0;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (guard.taken[signal]) ::signal(signal, SIG_DFL);
    guard.taken[signal] = false;
  }
}

}  // namespace rx11
