#include "platform/connection/stack/midi_outbox.h"

#include <algorithm>
#include <utility>

#include "platform/connection/midi_connection.h"

namespace rx11 {
namespace {

// The program's bytes queued for the stack before MIDI OUT counts as busy: far more than the
// longest run the program sends at once (a dump of 8,210 bytes).
constexpr size_t kBacklogLimit = 64 * 1024;

// How far ahead of the cable bytes are taken, at most, and how little of that is left when MIDI
// OUT has room again: a sending program wakes once for every 10 ms of wire time (about 100 times
// a second) and takes some 31 bytes each time, while the cable always has 4 ms of bytes to go.
constexpr Duration kAhead = std::chrono::milliseconds(14);
constexpr Duration kRefill = std::chrono::milliseconds(4);

}  // namespace

const Clock& MidiOutbox::SystemClock() {
  static const SteadyClock clock;
  return clock;
}

// The bytes are taken at the wire's pace already: the pacer hands each message on as soon as it
// is whole.
MidiOutbox::MidiOutbox(std::string device, std::string stack, size_t largest, Deliver deliver,
                       const Clock& clock)
    : device_(std::move(device)),
      stack_(std::move(stack)),
      largest_(largest),
      clock_(clock),
      pacer_(std::move(deliver), Duration::zero()),
      assembler_([this](std::span<const uint8_t> m) { Assembled(m); }) {}

MidiOutbox::~MidiOutbox() {
  ending_ = true;
  assembler_.Flush();
}

void MidiOutbox::Send(uint8_t byte) {
  const Time now = clock_.Now();
  wire_free_at_ = std::max(wire_free_at_, now) + MidiPacer::kWireByte;
  full_ = wire_free_at_ + MidiPacer::kWireByte - now > kAhead;
  assembler_.Feed(byte);
}

bool MidiOutbox::HasRoom() const {
  return !RoomAt() && pacer_.Backlog() < kBacklogLimit;
}

std::optional<Time> MidiOutbox::RoomAt() const {
  if (!full_) return std::nullopt;
  const Time at = wire_free_at_ - kRefill;
  if (at <= clock_.Now()) return std::nullopt;
  return at;
}

void MidiOutbox::Finish() {
  assembler_.Flush();
  pacer_.Drain();
}

void MidiOutbox::Assembled(std::span<const uint8_t> message) {
  if (largest_ != 0 && message.size() > largest_) {
    if (ending_) return;
    MidiFailed(device_, "a message of " + std::to_string(message.size()) + " bytes is more than " +
                            stack_ + " carries (" + std::to_string(largest_) + " at most)");
  }
  pacer_.Queue(message, std::exchange(next_due_, std::nullopt));
}

}  // namespace rx11
