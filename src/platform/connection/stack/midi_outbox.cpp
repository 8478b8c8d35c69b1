#include "platform/connection/stack/midi_outbox.h"

#include "platform/connection/midi_connection.h"

namespace rx11 {
namespace {

// The program's bytes queued for the stack before MIDI OUT counts as busy: far more than the
// longest run the program sends at once (a dump of 8,210 bytes).
constexpr size_t kBacklogLimit = 64 * 1024;

}  // namespace

MidiOutbox::MidiOutbox(std::string device, std::string stack, size_t largest, Deliver deliver)
    : device_(std::move(device)),
      stack_(std::move(stack)),
      largest_(largest),
      pacer_(std::move(deliver), MidiPacer::kWireByte),
      assembler_([this](std::span<const uint8_t> m) { Assembled(m); }) {}

MidiOutbox::~MidiOutbox() {
  ending_ = true;
  assembler_.Flush();
}

bool MidiOutbox::HasRoom() const {
  return pacer_.Backlog() < kBacklogLimit;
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
  pacer_.Queue(message);
}

}  // namespace rx11
