#pragma once

#include <cstddef>
#include <cstdint>

namespace rx11 {

// What a MIDI byte is by its value, the one table of it that the framing of the log, the
// reading of message files and the monitor share.
inline constexpr uint8_t kMidiFirstStatus = 0x80;    // below: a data byte
inline constexpr uint8_t kMidiFirstSystem = 0xF0;    // F0-F7: system exclusive and common
inline constexpr uint8_t kMidiFirstRealTime = 0xF8;  // F8-FF: real time, a message of one byte
inline constexpr uint8_t kMidiActiveSensing = 0xFE;  // the sender is there; it carries nothing

// The data bytes a channel or system common status takes after it: C0 and D0 one, the other
// channel messages two; F1 and F3 one, F2 two, the other system statuses none (system
// exclusive runs to its F7, which no count gives).
constexpr size_t MidiDataLength(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      break;
    default:
      return 2;
  }
  if (status == 0xF1 || status == 0xF3) return 1;
  return status == 0xF2 ? 2 : 0;
}

}  // namespace rx11
