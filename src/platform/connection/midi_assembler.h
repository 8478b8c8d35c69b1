#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/connection/midi_framer.h"

namespace rx11 {

// Puts the bytes written to MIDI OUT one at a time together into the whole messages that a MIDI
// stack carries as events, cut as MidiFramer cuts them. An event stands alone, so a message sent
// with running status gets its status byte back; data bytes with no status to belong to go out
// as they came, one message per run. The bytes handed to the sink are valid only during the call.
class MidiAssembler {
 public:
  using Sink = MidiFramer::Sink;

  explicit MidiAssembler(Sink sink);
  MidiAssembler(const MidiAssembler&) = delete;
  MidiAssembler& operator=(const MidiAssembler&) = delete;

  void Feed(uint8_t byte) { framer_.Feed(byte); }

  // Hands over what is pending as it stands.
  void Flush() { framer_.Flush(); }

 private:
  void Take(std::span<const uint8_t> message);

  Sink sink_;
  MidiFramer framer_;
  uint8_t running_status_ = 0;  // the channel status in force; 0 when none
  std::vector<uint8_t> restored_;
};

}  // namespace rx11
