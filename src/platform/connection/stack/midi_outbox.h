#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/connection/midi_assembler.h"
#include "platform/connection/stack/midi_pacer.h"

namespace rx11 {

// The way out of a connection through a MIDI stack: the bytes written to MIDI OUT one at a time
// are taken no faster than a MIDI cable carries them (HasRoom, RoomAt), put together into whole
// messages (MidiAssembler) and handed to the stack from the pacer's thread (MidiPacer) as soon
// as each is whole. A send of a dump through a stack thus takes its wire time, as through an
// interface, shows its true count, and is over once its last byte is handed on.
class MidiOutbox {
 public:
  using Deliver = MidiPacer::Deliver;

  // `device` names the connection in messages; `stack` names the stack ("JACK") and `largest` is
  // the longest message it carries, 0 when it has no limit of its own. `deliver` is called on
  // the pacer's thread until the outbox is destroyed.
  MidiOutbox(std::string device, std::string stack, size_t largest, Deliver deliver,
             const Clock& clock = SystemClock());
  // Hands over what is pending and delivers everything queued; a message longer than the stack
  // carries is let go then, as the program is already ending.
  ~MidiOutbox();
  MidiOutbox(const MidiOutbox&) = delete;
  MidiOutbox& operator=(const MidiOutbox&) = delete;

  // A message that comes out longer than the stack carries ends the program with
  // exit_status::kMidiFailed.
  void Send(uint8_t byte);

  // Whether MIDI OUT counts as having room: the cable would have carried what was taken up to
  // a few milliseconds from now, and the bytes not yet delivered are few enough. Once bytes
  // are taken as far ahead as they may be, there is no room until most of that lead has gone
  // by, so that a sender wakes for batches of bytes, not for each one.
  bool HasRoom() const;
  // When HasRoom turns true again by the wire's pace; empty when it is true now, or only the
  // stack's delivering can make it so.
  std::optional<Time> RoomAt() const;

  // The next whole message is handed on with `due`, the instant it is due at (see
  // TimedSending).
  void NextDueAt(Time due) { next_due_ = due; }

  // The clock of the program, for an outbox that is given none.
  static const Clock& SystemClock();

  // At the program's normal end: hands over what is pending, as Send does with a whole
  // message, and returns once everything has been delivered.
  void Finish();

 private:
  void Assembled(std::span<const uint8_t> message);

  std::string device_;
  std::string stack_;
  size_t largest_;
  const Clock& clock_;
  Time wire_free_at_{};  // when the cable would have carried every byte taken
  bool full_ = false;    // another byte would go too far ahead of the cable
  bool ending_ = false;  // the destructor is flushing: nothing may throw
  std::optional<Time> next_due_;
  // The assembler hands its messages to the pacer: it goes first.
  MidiPacer pacer_;
  MidiAssembler assembler_;
};

}  // namespace rx11
