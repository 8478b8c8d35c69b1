/*
 * Splits a stream of MIDI bytes into messages by tracking one pending message and the running
 * status. Take sorts each byte: a status byte opens a message, data bytes fill it, and Emit hands
 * it over once it is complete or cut. Real-time bytes and lone data bytes go through single_
 * instead, which leaves pending_ as it was.
 */
#include "commands/watch/message_reader.h"

#include "platform/connection/midi_status.h"

namespace rx11 {

MessageReader::MessageReader(Sink sink) : sink_(std::move(sink)) {
  pending_.bytes.reserve(kKeptBytes);
  single_.bytes.reserve(1);
}

void MessageReader::Take(uint8_t byte) {
  // Tested first, since real-time bytes would pass the status test below as well.
  if (byte >= kMidiFirstRealTime) {
    EmitSingle(byte, byte);
  } else if (byte >= kMidiFirstStatus) {
    TakeStatus(byte);
  } else {
    TakeData(byte);
  }
}

void MessageReader::TakeStatus(uint8_t status) {
  const bool in_sysex = open_ && pending_.status == message::kSysExStart;
  if (status == message::kSysExEnd && in_sysex) {
    Keep(status);
    Emit(false);
    return;
  }
  if (open_) Emit(true);
  running_status_ = status < message::kSysExStart ? status : 0;
  Begin(status, MidiDataLength(status));
  Keep(status);
  if (status != message::kSysExStart && data_wanted_ == 0) Emit(false);
}

void MessageReader::TakeData(uint8_t byte) {
  if (!open_ && running_status_ == 0) return EmitSingle(byte, 0);
  // 90 3C 40 3E 00 gives two messages: the second has status 90 but only the bytes 3E 00.
  if (!open_) Begin(running_status_, MidiDataLength(running_status_));
  Keep(byte);
  // System exclusive ends at a status byte, not at a count, so data_wanted_ is not lowered for it.
  if (pending_.status != message::kSysExStart && --data_wanted_ == 0) Emit(false);
}

void MessageReader::Begin(uint8_t status, size_t data_bytes) {
  pending_.bytes.clear();
  pending_.status = status;
  pending_.length = 0;
  data_wanted_ = data_bytes;
  open_ = true;
}

void MessageReader::Keep(uint8_t byte) {
  if (pending_.bytes.size() < kKeptBytes) pending_.bytes.push_back(byte);
  ++pending_.length;
}

void MessageReader::EmitSingle(uint8_t byte, uint8_t status) {
  single_.bytes.assign(1, byte);
  single_.status = status;
  single_.length = 1;
  single_.cut = false;
  sink_(single_);
}

void MessageReader::Emit(bool cut) {
  open_ = false;
  data_wanted_ = 0;
  pending_.cut = cut;
  sink_(pending_);
}

}  // namespace rx11
