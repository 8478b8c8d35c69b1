#include "platform/connection/outgoing_batch.h"

#include <algorithm>

#include "platform/connection/midi_status.h"

namespace rx11 {
namespace {

constexpr uint8_t kSysExStart = 0xF0;

}  // namespace

// A real-time byte may stand inside a system-exclusive message, which goes on after it.
void OutgoingBatch::Add(uint8_t byte) {
  bytes_.at(size_++) = byte;
  if (byte >= kMidiFirstRealTime) {
    ends_message_ = true;
  } else if (byte == kSysExStart) {
    in_sysex_ = true;
  } else if (byte >= kMidiFirstStatus) {
    in_sysex_ = false;
    ends_message_ = true;
  } else if (!in_sysex_) {
    ends_message_ = true;
  }
}

void OutgoingBatch::Taken(size_t count) {
  count = std::min(count, size_);
  std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(count),
            bytes_.begin() + static_cast<std::ptrdiff_t>(size_), bytes_.begin());
  size_ -= count;
  if (size_ == 0) ends_message_ = false;
}

}  // namespace rx11
