#include "platform/connection/midi_assembler.h"

#include "platform/connection/midi_status.h"

namespace rx11 {

MidiAssembler::MidiAssembler(Sink sink)
    : sink_(std::move(sink)), framer_([this](std::span<const uint8_t> m) { Take(m); }) {}

// The framer keeps running status as the wire does: a channel status sets it, a system message
// other than real-time clears it.
void MidiAssembler::Take(std::span<const uint8_t> message) {
  const uint8_t first = message.front();
  if (first >= kMidiFirstRealTime) {
    sink_(message);
  } else if (first >= kMidiFirstStatus) {
    running_status_ = first < kMidiFirstSystem ? first : 0;
    sink_(message);
  } else if (running_status_ != 0) {
    restored_.assign(1, running_status_);
    restored_.insert(restored_.end(), message.begin(), message.end());
    sink_(restored_);
  } else {
    sink_(message);
  }
}

}  // namespace rx11
