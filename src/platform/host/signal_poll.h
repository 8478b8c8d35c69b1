#pragma once

#include <poll.h>

#include <optional>
#include <span>

#include "platform/clock.h"

namespace rx11 {

// ppoll on `fds` until one is ready, a signal comes or `until` (none: no time limit); the
// signals' wake-up descriptor is polled too, so that a signal that came just before the sleep
// ends it at once, and is cleared. Returns the number of `fds` ready, 0 at the time, -1 with
// errno set (EINTR when a signal ended the sleep, so that the caller looks at the signal
// flags).
int PollWithSignals(std::span<pollfd> fds, std::optional<Time> until, const Clock& clock);
// The same with no time limit: until one of `fds` is ready or a signal comes.
int PollWithSignals(std::span<pollfd> fds);

}  // namespace rx11
