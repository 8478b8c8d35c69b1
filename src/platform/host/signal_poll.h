#pragma once

#include <poll.h>

#include <optional>
#include <span>

#include "platform/clock.h"

namespace rx11 {

// ppoll on `fds` until one is ready or `until` (none: no time limit), with the program's
// signals let through for the sleep alone (WaitMask). Returns ppoll's result: the number of
// ready descriptors, 0 at the time, -1 with errno set (EINTR when a signal ended the sleep, so
// that the caller looks at the signal flags).
int PollWithSignals(std::span<pollfd> fds, std::optional<Time> until, const Clock& clock);

}  // namespace rx11
