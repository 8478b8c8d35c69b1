#pragma once

#include <atomic>
#include <cstdint>

#include "platform/host/signals.h"
#include "platform/pc/keyboard.h"

namespace rx11::bench {

// A keyboard whose check for a waiting key costs what the terminal's does when no key has
// arrived: a look at the flag that its input signal sets (the terminal reads standard input
// only once that is set), then at its decoded keys. Press() stands for a key decoded on another
// thread, which the busy-poll references need to end; it also stands in for the terminal when
// the measurements run without one.
class StandInKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override { return Pump(); }
  uint8_t NextKey() override {
    pressed_.store(false, std::memory_order_relaxed);
    return 'Q';
  }
  bool TakeBreak() override {
    Pump();
    return false;
  }
  void Flush() override { pressed_.store(false, std::memory_order_relaxed); }

  void Press() { pressed_.store(true, std::memory_order_relaxed); }

 private:
  bool Pump() {
    if (TakeInputSignal()) ++input_signals_;
    return pressed_.load(std::memory_order_relaxed);
  }

  std::atomic<bool> pressed_{false};
  unsigned input_signals_ = 0;
};

}  // namespace rx11::bench
