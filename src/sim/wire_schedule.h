#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "platform/clock.h"
#include "platform/connection/midi_wire.h"

namespace rx11::sim {

// Bytes leaving the instrument one after another on the MIDI wire, one every kMidiWireByte, so a
// byte queued while others are still going out follows the last of them. `fast` puts every byte
// on the wire at once.
class WireSchedule {
 public:
  explicit WireSchedule(bool fast) : fast_(fast) {}

  // Queues `bytes`; the first leaves at `now` unless the wire is still busy.
  void Queue(std::span<const uint8_t> bytes, Time now);

  // Moves up to `capacity` bytes whose time has come by `now` into `buffer`.
  size_t TakeDue(uint8_t* buffer, size_t capacity, Time now);

  // When the next byte is due; empty when nothing is queued.
  std::optional<Time> NextDue(Time now) const;

 private:
  bool fast_;
  std::deque<uint8_t> queue_;
  Time next_due_{};  // when queue_.front() is due
};

}  // namespace rx11::sim
