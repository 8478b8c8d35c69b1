#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/terminal/sleeper.h"

namespace rx11 {

// The keyboard and sleeper of a command run from a script: no key ever waits and nothing is
// shown. Sleeping is one ppoll on what the waiter watches, with the program's signals let
// through there only: Ctrl-C (SIGINT) ends the program with 130, SIGTERM, SIGHUP and the other
// signals that end it (kEndingSignals) with 128 + the signal, each with no message.
class NoTerminal final : public Keyboard, public Sleeper {
 public:
  explicit NoTerminal(const Clock& clock) : clock_(clock) {}

  void Present(Screen&) override {}
  void Sleep(std::span<pollfd> extra, std::optional<Time> until) override;

  // No key ever waits; each look ends the program at a signal, so that a loop that never
  // sleeps (input without end) still ends at one.
  bool KeyWaiting() override;
  // There is no key to wait for: sleeps until a signal ends the program.
  uint8_t NextKey() override;
  bool TakeBreak() override;
  void Flush() override {}

 private:
  const Clock& clock_;
};

}  // namespace rx11
