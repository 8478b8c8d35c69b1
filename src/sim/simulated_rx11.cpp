#include "sim/simulated_rx11.h"

#include <array>
#include <string>
#include <vector>

#include "platform/connection/midi_framer.h"
#include "rx11/frames.h"
#include "sim/dump_image.h"
#include "sim/initial_memory.h"
#include "sim/wire_schedule.h"

namespace rx11 {
namespace {

constexpr std::array<message::Dump, 2> kDumpKinds = {message::Dump::kPatternSong,
                                                     message::Dump::kParameter};

// The instrument: MIDI OUT of the program is its MIDI IN and always takes a byte; what it
// answers comes back on the wire schedule.
class SimulatedRx11 final : public MidiConnection {
 public:
  SimulatedRx11(const Clock& clock, bool fast)
      : clock_(clock),
        wire_(fast),
        framer_([this](std::span<const uint8_t> message) { Take(message); }) {
    for (message::Dump kind : kDumpKinds) memory_[Index(kind)] = sim::InitialDump(kind);
  }

  const std::string& Name() const override { return name_; }
  size_t Receive(uint8_t* buffer, size_t capacity) override {
    return wire_.TakeDue(buffer, capacity, clock_.Now());
  }
  bool CanSend() override { return true; }
  void Send(uint8_t byte) override { framer_.Feed(byte); }
  std::optional<Time> NextArrival() const override { return wire_.NextDue(clock_.Now()); }

 private:
  static size_t Index(message::Dump kind) { return kind == message::Dump::kPatternSong ? 0 : 1; }

  void Take(std::span<const uint8_t> message);
  void Answer(message::Dump kind, uint8_t channel);

  const Clock& clock_;
  sim::WireSchedule wire_;
  MidiFramer framer_;
  std::array<std::vector<uint8_t>, kDumpKinds.size()> memory_;
  std::string name_ = "sim";
};

void SimulatedRx11::Take(std::span<const uint8_t> message) {
  for (message::Dump kind : kDumpKinds) {
    uint8_t channel = 0;
    if (sim::IsDumpRequest(message, kind, channel)) {
      Answer(kind, channel);
      return;
    }
    if (sim::IsDump(message, kind)) {
      memory_[Index(kind)].assign(message.begin(), message.end());
      return;
    }
  }
}

void SimulatedRx11::Answer(message::Dump kind, uint8_t channel) {
  std::vector<uint8_t> reply = memory_[Index(kind)];
  reply[message::kDeviceByte] =
      message::ReaddressedDeviceByte(reply[message::kDeviceByte], channel);
  wire_.Queue(reply, clock_.Now());
}

}  // namespace

std::unique_ptr<MidiConnection> MakeSimulatedRx11(const Clock& clock, bool fast) {
  return std::make_unique<SimulatedRx11>(clock, fast);
}

}  // namespace rx11
