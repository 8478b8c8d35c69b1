#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/connection/midi_wire.h"

namespace rx11 {

// Hands whole messages to a MIDI stack from a thread of its own, in order, no faster than a
// MIDI cable carries them. A stack's buffers are sized for that rate and drop what overflows
// them without a word: RtMidi's JACK output ring holds 16 KiB, a JACK port takes about 32 KiB a
// cycle, the ALSA sequencer refuses events when its pool is full. Destroying the pacer delivers
// what is queued first. A message may go with the instant it is due at (see TimedSending), which
// is handed on with it for the stack to place it there.
class MidiPacer {
 public:
  using Deliver = std::function<void(std::span<const uint8_t> message, std::optional<Time> due)>;

  static constexpr Duration kWireByte = kMidiWireByte;

  MidiPacer(Deliver deliver, Duration per_byte);
  ~MidiPacer();
  MidiPacer(const MidiPacer&) = delete;
  MidiPacer& operator=(const MidiPacer&) = delete;

  void Queue(std::span<const uint8_t> message, std::optional<Time> due = std::nullopt);

  // Bytes queued and not yet delivered.
  size_t Backlog() const;

  // Returns once everything queued has been delivered.
  void Drain();

 private:
  struct Queued {
    std::vector<uint8_t> bytes;
    std::optional<Time> due;
  };
  void Run();

  Deliver deliver_;
  Duration per_byte_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable delivered_;  // the backlog has come down to nothing
  std::deque<Queued> queue_;
  size_t backlog_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last, so that it starts once everything it uses exists
};

}  // namespace rx11
