/*
 * Stands in for the instrument at the far end of a MidiConnection. Bytes the program sends go to
 * the framer, which passes whole messages to Take; Take either stores a dump in memory_ or has
 * Answer queue the stored one on wire_. Receive and NextArrival then read that schedule against
 * the same clock, so a reply arrives at the pace of the wire. The functions at the end parse the
 * device name and build the connection.
 */
#include "sim/simulated_rx11.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/connection/midi_framer.h"
#include "rx11/frames.h"
#include "sim/dump_image.h"
#include "sim/initial_memory.h"
#include "sim/wire_schedule.h"

namespace rx11 {
namespace {

constexpr uint8_t kChannelBits = 0x0F;
constexpr std::array<message::Dump, 2> kDumpKinds = {message::Dump::kPatternSong,
                                                     message::Dump::kParameter};

// The instrument: MIDI OUT of the program is its MIDI IN and always takes a byte; what it
// answers comes back on the wire schedule.
class SimulatedRx11 final : public MidiConnection {
 public:
  // The framer's callback holds `this`, so the object must stay where it was built; both memories
  // are filled here, so a request can be answered before any dump was received.
  SimulatedRx11(const Clock& clock, bool fast, std::optional<uint8_t> channel, std::string name)
      : clock_(clock),
        wire_(fast),
        channel_(channel),
        framer_([this](std::span<const uint8_t> message) { Take(message); }),
        name_(std::move(name)) {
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

  // With no channel set, every channel is heard.
  bool Hears(uint8_t channel) const { return !channel_ || *channel_ == channel; }
  void Take(std::span<const uint8_t> message);
  void Answer(message::Dump kind, uint8_t channel);

  const Clock& clock_;
  sim::WireSchedule wire_;
  std::optional<uint8_t> channel_;
  MidiFramer framer_;
  // Whole framed dumps, not bare data, one for each kind at the slot Index gives, so that an
  // answer is a copy with one byte changed.
  std::array<std::vector<uint8_t>, kDumpKinds.size()> memory_;
  std::string name_;
};

// A message that is neither a request nor a dump of either kind falls through the loop and changes
// nothing.
void SimulatedRx11::Take(std::span<const uint8_t> message) {
  for (message::Dump kind : kDumpKinds) {
    uint8_t channel = 0;
    if (sim::IsDumpRequest(message, kind, channel)) {
      // A request for another channel is still recognised, but gets no answer.
      if (Hears(channel)) Answer(kind, channel);
      return;
    }
    if (sim::IsDump(message, kind)) {
      if (!Hears(message[message::kDeviceByte] & kChannelBits)) return;
      // Stored as received, without a look at the checksum, so a dump with a bad one is kept and
      // later sent back as it came.
      memory_[Index(kind)].assign(message.begin(), message.end());
      return;
    }
  }
}

void SimulatedRx11::Answer(message::Dump kind, uint8_t channel) {
  // A copy, so the stored dump keeps the device byte it arrived with; the reply carries the
  // channel of the request, which matters when every channel is heard.
  std::vector<uint8_t> reply = memory_[Index(kind)];
  reply[message::kDeviceByte] =
      message::ReaddressedDeviceByte(reply[message::kDeviceByte], channel);
  wire_.Queue(reply, clock_.Now());
}

constexpr std::string_view kSim = "sim";
constexpr std::string_view kSimPrefix = "sim:";

}  // namespace

std::unique_ptr<MidiConnection> MakeSimulatedRx11(const Clock& clock, bool fast,
                                                  std::optional<uint8_t> channel,
                                                  std::string name) {
  return std::make_unique<SimulatedRx11>(clock, fast, channel, std::move(name));
}

// Accepts any text after the colon, so that "sim:x" gets as far as OpenSimulatedRx11 and is
// refused there instead of being tried as another kind of device.
bool IsSimulatedDevice(const std::string& device) {
  return device == kSim || device.starts_with(kSimPrefix);
}

std::unique_ptr<MidiConnection> OpenSimulatedRx11(const std::string& device, const Clock& clock,
                                                  bool fast) {
  if (device == kSim) return MakeSimulatedRx11(clock, fast);
  const std::string text = device.substr(kSimPrefix.size());
  // At most two digits, so std::stoi can neither throw nor overflow; anything else becomes 0,
  // which the range test refuses. "07" passes as 7, while "0", "17" and an empty text are refused.
  const bool digits =
      !text.empty() && text.size() <= 2 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int number = digits ? std::stoi(text) : 0;
  if (number < 1 || number > 16) {
    MidiUnavailable(device, "the simulated RX11's channel is a number from 1 to 16");
  }
  // Users count channels from 1: "sim:10" hears channel 9 and keeps "sim:10" as its name.
  return MakeSimulatedRx11(clock, fast, static_cast<uint8_t>(number - 1), device);
}

}  // namespace rx11
