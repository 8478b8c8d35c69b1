/*
 * Paces queued bytes with one due time, that of the front byte, moved on by one byte time for each
 * byte taken.
 */
#include "sim/wire_schedule.h"

#include <algorithm>

namespace rx11::sim {

void WireSchedule::Queue(std::span<const uint8_t> bytes, Time now) {
  // The queue may be empty while its last byte still occupies the wire, so an earlier `now` must
  // not pull the due time back.
  if (queue_.empty()) next_due_ = std::max(next_due_, now);
  queue_.insert(queue_.end(), bytes.begin(), bytes.end());
}

size_t WireSchedule::TakeDue(uint8_t* buffer, size_t capacity, Time now) {
  size_t n = 0;
  while (n < capacity && !queue_.empty() && (fast_ || next_due_ <= now)) {
    buffer[n++] = queue_.front();
    queue_.pop_front();
    // Counted from the due time, not from `now`, so a late call catches up on all the bytes due.
    next_due_ += kMidiWireByte;
  }
  return n;
}

std::optional<Time> WireSchedule::NextDue(Time now) const {
  if (queue_.empty()) return std::nullopt;
  return fast_ ? now : next_due_;
}

}  // namespace rx11::sim
