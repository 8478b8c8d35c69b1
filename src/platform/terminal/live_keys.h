#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/deadline_sleeper.h"

namespace rx11 {

// The keys of a command that can be played live from the terminal on standard input: while it
// lives, the terminal gives each key as it is typed, without echo (Ctrl-C still raises SIGINT),
// and is put back as it was when it goes. Without a terminal on standard input no key is read
// and sleeping only ends at the deadline or a signal.
class LiveKeys final : public DeadlineSleeper {
 public:
  explicit LiveKeys(const Clock& clock);
  ~LiveKeys() override;
  LiveKeys(const LiveKeys&) = delete;
  LiveKeys& operator=(const LiveKeys&) = delete;

  std::string SleepUntil(std::optional<Time> deadline) override;

 private:
  std::string ReadKeys();

  const Clock& clock_;
  std::optional<termios> saved_;  // the terminal's modes, when the keys are read
};

}  // namespace rx11
