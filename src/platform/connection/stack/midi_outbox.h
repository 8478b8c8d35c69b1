#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/connection/midi_assembler.h"
#include "platform/connection/stack/midi_pacer.h"

namespace rx11 {

// The way out of a connection through a MIDI stack: the bytes written to MIDI OUT one at a time
// are put together into whole messages (MidiAssembler) and handed to the stack no faster than a
// MIDI cable carries them, from the pacer's thread (MidiPacer).
class MidiOutbox {
 public:
  using Deliver = MidiPacer::Deliver;

  // `device` names the connection in messages; `stack` names the stack ("JACK") and `largest` is
  // the longest message it carries, 0 when it has no limit of its own. `deliver` is called on
  // the pacer's thread until the outbox is destroyed.
  MidiOutbox(std::string device, std::string stack, size_t largest, Deliver deliver);
  // Hands over what is pending and delivers everything queued; a message longer than the stack
  // carries is let go then, as the program is already ending.
  ~MidiOutbox();
  MidiOutbox(const MidiOutbox&) = delete;
  MidiOutbox& operator=(const MidiOutbox&) = delete;

  // A message that comes out longer than the stack carries ends the program with
  // exit_status::kMidiFailed.
  void Send(uint8_t byte) { assembler_.Feed(byte); }

  // Whether MIDI OUT counts as having room: the bytes not yet delivered are few enough.
  bool HasRoom() const;

  // At the program's normal end: hands over what is pending, as Send does with a whole
  // message, and returns once everything has been delivered.
  void Finish();

 private:
  void Assembled(std::span<const uint8_t> message);

  std::string device_;
  std::string stack_;
  size_t largest_;
  bool ending_ = false;  // the destructor is flushing: nothing may throw
  // The assembler hands its messages to the pacer: it goes first.
  MidiPacer pacer_;
  MidiAssembler assembler_;
};

}  // namespace rx11
