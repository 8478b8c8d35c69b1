#include "platform/host/signal_poll.h"

#include <algorithm>
#include <ctime>

#include "platform/host/signals.h"

namespace rx11 {
namespace {

timespec ToTimespec(Duration d) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

int PollWithSignals(std::span<pollfd> fds, std::optional<Time> until, const Clock& clock) {
  timespec timeout{};
  if (until) timeout = ToTimespec(std::max(Duration::zero(), *until - clock.Now()));
  return ppoll(fds.data(), fds.size(), until ? &timeout : nullptr, WaitMask());
}

}  // namespace rx11
