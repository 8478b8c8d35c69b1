#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"

namespace rx11 {

// What a run that keeps time sleeps with: to an absolute instant of the monotonic clock, woken
// early by the keys the user types where there is a terminal to type on. Signals end the
// program as every wait does (ProgramExit with 128 + the signal).
class DeadlineSleeper {
 public:
  virtual ~DeadlineSleeper() = default;
  // Sleeps until `deadline` (none: until a key comes) and returns the keys typed meanwhile,
  // empty when the deadline came first. May return early with nothing; callers look at the
  // clock.
  virtual std::string SleepUntil(std::optional<Time> deadline) = 0;
};

}  // namespace rx11
