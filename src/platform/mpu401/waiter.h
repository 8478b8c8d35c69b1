#pragma once

#include <optional>

#include "platform/clock.h"

namespace rx11 {

// What a poller that found nothing is waiting for.
struct WaitFor {
  bool midi_in = false;       // a byte arriving at MIDI IN
  bool midi_out = false;      // MIDI OUT able to take a byte again
  std::optional<Time> until;  // wake no later than this
};

// Parks the program in the operating system until something it waits for may have happened.
// A key arriving always wakes it. Park shows the screen first (the program waits), and raises
// Ctrl-C and termination signals as ProgramExit; it may return early, so callers poll again.
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void Park(const WaitFor& what) = 0;
  // For what a program already ending (at a signal, or at a device or log that failed) still
  // sends, whose waits its sender bounds (the F7 that ends a message it cut): while `ending`
  // is set, Park raises neither Ctrl-C nor a signal, which would only end the program again,
  // and sleeps as it would otherwise.
  virtual void SetEnding(bool ending) { (void)ending; }
};

}  // namespace rx11
