#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "platform/clock.h"

namespace rx11 {

// Hears how far a transfer has got.
class Progress {
 public:
  virtual ~Progress() = default;
  // `done` of `total` bytes have been sent or received.
  virtual void Moved(size_t done, size_t total) = 0;
  // The transfer is over, whole or not.
  virtual void Ended() = 0;
  // The transfer waits for the other side to begin it; `line` says so.
  virtual void Waiting(const std::string& line) { (void)line; }
};

class NoProgress final : public Progress {
 public:
  void Moved(size_t, size_t) override {}
  void Ended() override {}
};

// `K of N bytes` on one line of a terminal, rewritten in place: at most ten times a second, so
// that a transfer costs the terminal a few small writes, and once more when it ends, showing
// where it stopped; then the line is left for what follows.
class ProgressLine final : public Progress {
 public:
  ProgressLine(std::ostream& out, const Clock& clock) : out_(out), clock_(clock) {}

  void Moved(size_t done, size_t total) override;
  void Ended() override;
  // A line of its own, above the count.
  void Waiting(const std::string& line) override;

 private:
  static constexpr Duration kInterval = std::chrono::milliseconds(100);
  void Show();

  std::ostream& out_;
  const Clock& clock_;
  size_t done_ = 0;
  size_t total_ = 0;
  bool shown_changed_ = false;  // done_ moved since the line was last written
  bool started_ = false;
  std::optional<Time> next_;
};

}  // namespace rx11
