#pragma once

#include <atomic>
#include <cstdint>

#include "platform/keyboard.h"

namespace rx11::bench {

// A keyboard whose check for a waiting key costs what the terminal's does when no key has
// arrived: one load of a flag that another thread (the input side) sets. Press() is that
// thread's side.
class StandInKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override { return pressed_.load(std::memory_order_relaxed); }
  uint8_t NextKey() override {
    pressed_.store(false, std::memory_order_relaxed);
    return 'Q';
  }
  bool TakeBreak() override { return false; }
  void Flush() override { pressed_.store(false, std::memory_order_relaxed); }

  void Press() { pressed_.store(true, std::memory_order_relaxed); }

 private:
  std::atomic<bool> pressed_{false};
};

}  // namespace rx11::bench
