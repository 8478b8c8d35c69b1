/*
 * Sorts each incoming byte into real-time, status or data and gathers the latter two in pending_
 * until a message is complete. Emit hands over what is pending and ends the message, while
 * EmitPartIfLong hands over a part and leaves the message open.
 */
#include "platform/connection/midi_framer.h"

#include "platform/connection/midi_status.h"

namespace rx11 {
namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;

}  // namespace

void MidiFramer::Feed(uint8_t byte) {
  if (byte >= kMidiFirstRealTime) {
    const uint8_t message[1] = {byte};
    sink_(message);
  } else if (byte >= kMidiFirstStatus) {
    FeedStatus(byte);
  } else {
    FeedData(byte);
  }
}

void MidiFramer::Flush() {
  Emit();
}

void MidiFramer::FeedStatus(uint8_t status) {
  if (status == kSysExEnd && in_sysex_) {
    pending_.push_back(status);
    Emit();
    return;
  }
  Emit();
  if (status == kSysExStart) {
    running_status_ = 0;
    pending_.push_back(status);
    in_sysex_ = true;
    return;
  }
  // System common messages cancel running status; channel messages set it.
  running_status_ = status < kSysExStart ? status : 0;
  StartMessage(status, MidiDataLength(status));
}

void MidiFramer::FeedData(uint8_t byte) {
  if (in_sysex_) {
    pending_.push_back(byte);
    EmitPartIfLong();
  } else if (data_wanted_ > 0) {
    pending_.push_back(byte);
    if (--data_wanted_ == 0) Emit();
  } else if (running_status_ != 0) {
    pending_.push_back(byte);
    // The byte just stored counts as the first: running status 90 still wants 2 - 1 = 1, C0 wants
    // none and goes out at once.
    data_wanted_ = MidiDataLength(running_status_) - 1;
    if (data_wanted_ == 0) Emit();
  } else {
    pending_.push_back(byte);
    EmitPartIfLong();
  }
}

// What is pending stays what it was (a system-exclusive message goes on to its F7).
void MidiFramer::EmitPartIfLong() {
  if (pending_.size() < kLongestPart) return;
  sink_(pending_);
  pending_.clear();
}

void MidiFramer::StartMessage(uint8_t status, size_t data_bytes) {
  pending_.push_back(status);
  data_wanted_ = data_bytes;
  if (data_wanted_ == 0) Emit();
}

// The state is reset before the empty check because a part handed over at exactly kLongestPart
// leaves pending_ empty with in_sysex_ still set; returning first would make later data bytes part
// of the ended message.
void MidiFramer::Emit() {
  in_sysex_ = false;
  data_wanted_ = 0;
  if (pending_.empty()) return;
  sink_(pending_);
  pending_.clear();
}

}  // namespace rx11
