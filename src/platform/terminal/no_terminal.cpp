/*
 * Sleeping and the key and break checks all go through EndIfSignalled.
 */
#include "platform/terminal/no_terminal.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host/signal_poll.h"
#include "platform/host/signals.h"
#include "platform/program_exit.h"

namespace rx11 {

void NoTerminal::Sleep(std::span<pollfd> extra, std::optional<Time> until) {
  const int ready = PollWithSignals(extra, until, clock_);
  if (ready < 0 && errno != EINTR) {
    Fail(exit_status::kSoftware, std::string("rx11: cannot wait: ") + std::strerror(errno));
  }
  if (ready < 0) {
    // A poll that failed leaves revents unwritten, so bits from an earlier wait would read as
    // ready.
    for (pollfd& fd : extra) fd.revents = 0;
  }
  EndIfSignalled();
}

uint8_t NoTerminal::NextKey() {
  // Needs no return value: the loop is left only when Sleep does not return.
  for (;;) Sleep({}, std::nullopt);
}

bool NoTerminal::KeyWaiting() {
  EndIfSignalled();
  return false;
}

bool NoTerminal::TakeBreak() {
  EndIfSignalled();
  return false;
}

}  // namespace rx11
