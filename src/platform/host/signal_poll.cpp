/*
 * Sleeps in ppoll on the caller's descriptors plus the signals' wake-up one, which is kept out of
 * the count returned.
 */
#include "platform/host/signal_poll.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/host/signals.h"

namespace rx11 {
namespace {

timespec ToTimespec(Duration d) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

int Poll(std::span<pollfd> fds, const timespec* timeout) {
  std::vector<pollfd> all(fds.begin(), fds.end());
  // Until the handlers are installed this descriptor is -1, which ppoll skips.
  all.push_back(pollfd{SignalWakeFd(), POLLIN, 0});
  int ready = ppoll(all.data(), all.size(), timeout, nullptr);
  if (ready < 0) return ready;
  for (size_t i = 0; i < fds.size(); ++i) fds[i].revents = all[i].revents;
  if (all.back().revents & POLLIN) {
    ClearSignalWake();
    // One ready descriptor and a signal make 2, returned as 1; a signal alone leaves 0, turned
    // into EINTR.
    if (--ready == 0) {
      errno = EINTR;
      return -1;
    }
  }
  return ready;
}

}  // namespace

int PollWithSignals(std::span<pollfd> fds, std::optional<Time> until, const Clock& clock) {
  if (!until) return Poll(fds, nullptr);
  // A time already past becomes 0, since ppoll refuses a negative timeout.
  const timespec timeout = ToTimespec(std::max(Duration::zero(), *until - clock.Now()));
  return Poll(fds, &timeout);
}

int PollWithSignals(std::span<pollfd> fds) {
  return Poll(fds, nullptr);
}

}  // namespace rx11
