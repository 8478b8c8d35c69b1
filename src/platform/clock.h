#pragma once

#include <chrono>
#include <optional>

namespace rx11 {

using Time = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// The earlier of two times, either of which may be none.
inline std::optional<Time> EarlierOf(std::optional<Time> a, std::optional<Time> b) {
  if (!a) return b;
  if (!b) return a;
  return *a < *b ? a : b;
}

// The source of time for everything that waits or paces: injected so that tests run on a
// clock they move themselves.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Time Now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  Time Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace rx11
