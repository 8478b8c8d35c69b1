#include "platform/terminal/live_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/signal_poll.h"
#include "platform/host/signals.h"
#include "platform/program_exit.h"
#include "platform/terminal/fatal_signals.h"

namespace rx11 {

LiveKeys::LiveKeys(const Clock& clock) : clock_(clock) {
  termios modes{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &modes) != 0) return;
  saved_ = modes;
  // A signal that ends the program without its waits seeing it (a crash, SIGABRT) still
  // gives the terminal its echo and its lines back first.
  GuardTerminal(STDIN_FILENO, STDERR_FILENO, *saved_, fcntl(STDIN_FILENO, F_GETFL), "");
  modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) {
    ReleaseTerminal();
    saved_.reset();
  }
}

LiveKeys::~LiveKeys() {
  if (!saved_) return;
  ReleaseTerminal();
  tcsetattr(STDIN_FILENO, TCSANOW, &*saved_);
}

// The deadline is absolute: the sleep's length is taken from the clock at the moment it begins,
// so a late wake-up or a slow caller never moves the instant after it.
std::string LiveKeys::SleepUntil(std::optional<Time> deadline) {
  pollfd keys{STDIN_FILENO, POLLIN, 0};
  const int ready =
      PollWithSignals(saved_ ? std::span<pollfd>(&keys, 1) : std::span<pollfd>(), deadline, clock_);
  if (ready < 0 && errno != EINTR) {
    Fail(exit_status::kSoftware, std::string("rx11: cannot wait: ") + std::strerror(errno));
  }
  EndIfSignalled();
  if (ready > 0 && (keys.revents & POLLIN)) return ReadKeys();
  return {};
}

std::string LiveKeys::ReadKeys() {
  char buffer[64];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace rx11
