#pragma once

#include <cstdint>

namespace rx11 {

// Scan codes of the PC keys that give no character; such a key reaches the program as the
// code 0 followed by its scan code.
namespace scan {
inline constexpr uint8_t kF1 = 0x3B;  // F1-F10 are 3B-44
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
}  // namespace scan

// The PC keyboard buffer: character codes in the order typed, an extended key as 0 and then
// its scan code (two codes, taken one at a time).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Whether a code waits; takes nothing. Cheap enough to call once per received MIDI byte.
  virtual bool KeyWaiting() = 0;
  // Takes the next code, waiting (asleep) for a key when none is there. Ctrl-C pressed while
  // it waits ends the wait: it then returns any code, with TakeBreak() true, and the console
  // ends the program before that code is acted on.
  virtual uint8_t NextKey() = 0;
  // Whether Ctrl-C (the PC's Ctrl-Break) was pressed since the last call; clears it.
  virtual bool TakeBreak() = 0;
  // Empties the keyboard buffer.
  virtual void Flush() = 0;
};

}  // namespace rx11
