/*
 * Keeps count of when the bytes handed to a device will have left on the cable: Handed moves
 * `clear_at_` forward, and the two queries compare it with the clock.
 */
#include "platform/connection/cable_pace.h"

#include <algorithm>

#include "platform/connection/midi_wire.h"

namespace rx11 {
namespace {

Duration WireTime(size_t count) {
  return kMidiWireByte * static_cast<Duration::rep>(count);
}

}  // namespace

std::optional<Time> CablePace::HandAt(size_t count) const {
  // If the cable falls idle just now, 64 bytes give 20.48 - 25 = -4.52 ms, a time already past, so
  // they may go at once.
  const Time at = clear_at_ + WireTime(count) - kAhead;
  if (at <= clock_.Now()) return std::nullopt;
  return at;
}

void CablePace::Handed(size_t count) {
  clear_at_ = std::max(clear_at_, clock_.Now()) + WireTime(count);
}

std::optional<Time> CablePace::OnCableAt() const {
  const Time now = clock_.Now();
  if (now < clear_at_) return clear_at_;
  const size_t left = queued_ ? queued_() : 0;
  if (left == 0) return std::nullopt;
  return now + WireTime(left);
}

}  // namespace rx11
