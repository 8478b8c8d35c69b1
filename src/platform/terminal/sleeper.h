#pragma once

#include <poll.h>

#include <optional>
#include <span>

#include "platform/clock.h"
#include "platform/pc/screen.h"

namespace rx11 {

// What the waiter needs of the user's terminal: to show the screen, and to sleep until a key, a
// signal, an event on one of `extra` (their revents filled in) or `until`.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Present(Screen& screen) = 0;
  virtual void Sleep(std::span<pollfd> extra, std::optional<Time> until) = 0;
};

}  // namespace rx11
