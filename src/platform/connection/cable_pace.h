#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/clock.h"

namespace rx11 {

// The MIDI cable behind a byte-stream device, as the program hands bytes to the device: the
// cable carries one byte every kMidiWireByte, so the bytes handed over so far have all left at
// a time the program can count. Bytes are handed over no faster than that, at most kAhead of the
// cable's time ahead of it, so that the device's buffer never holds more than a few
// milliseconds of them and a wait after a message can be counted from its last byte on the
// cable rather than from a write that returned while kilobytes still waited in a buffer.
class CablePace {
 public:
  // How many bytes a device reports it still holds to send (a serial port's output queue);
  // none for a device that cannot tell.
  using Queued = std::function<size_t()>;

  // Time enough for a batch of 64 bytes (20.48 ms) to be handed over while the cable still has
  // 4.5 ms of earlier ones to carry, so that a wake-up a little late leaves it no gap.
  static constexpr Duration kAhead = std::chrono::milliseconds(25);

  explicit CablePace(const Clock& clock, Queued queued = nullptr)
      : clock_(clock), queued_(std::move(queued)) {}

  // When `count` more bytes may be handed over; empty when they may now.
  std::optional<Time> HandAt(size_t count) const;
  // `count` bytes were handed over: the cable carries them after those before, or from now
  // when it has carried everything.
  void Handed(size_t count);
  // When every byte handed over will have left on the cable and the device reports none left to
  // send; empty when that is so now. A device that still reports bytes is asked again after
  // their time on the cable.
  std::optional<Time> OnCableAt() const;

 private:
  const Clock& clock_;
  Queued queued_;
  Time clear_at_{};  // when the cable will have carried every byte handed over
};

}  // namespace rx11
