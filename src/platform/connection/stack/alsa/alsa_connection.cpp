#include "platform/connection/stack/alsa/alsa_connection.h"

#include <RtMidi.h>

#include <algorithm>

#include "platform/connection/stack/midi_inbox.h"
#include "platform/connection/stack/midi_outbox.h"
#include "platform/connection/stack/midi_ports.h"

namespace rx11 {
namespace {

// Why the sequencer cannot be used through RtMidi, empty when it can. The program has made sure
// that the sequencer is there: RtMidi, asked for one that is not, prints to the terminal.
std::string Unavailable() {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  if (std::find(apis.begin(), apis.end(), RtMidi::LINUX_ALSA) == apis.end()) {
    return "this RtMidi is built without ALSA";
  }
  return "";
}

std::vector<std::string> PortNames(RtMidi& port) {
  std::vector<std::string> names;
  const unsigned count = port.getPortCount();
  for (unsigned i = 0; i < count; ++i) names.push_back(port.getPortName(i));
  return names;
}

// The one place the sequencer's ports are read, for the list and for opening alike: RtMidi
// numbers a port by its place among the ports `in` or `out` can reach.
StackPorts Ports(RtMidiIn& in, RtMidiOut& out) {
  return {PortNames(out), PortNames(in)};
}

class AlsaConnection final : public MidiConnection {
 public:
  explicit AlsaConnection(const StackRequest& request);

  const std::string& Name() const override { return name_; }
  std::string InUse() const override { return in_use_; }
  size_t Receive(uint8_t* buffer, size_t capacity) override;
  bool CanSend() override;
  void Send(uint8_t byte) override;
  int PollFd() const override { return inbox_.Fd(); }
  // The descriptor wakes the program for input only; room comes back as the pacer drains.
  bool PollFdShowsRoom() const override { return false; }
  std::optional<Time> RoomAt() const override { return outbox_.RoomAt(); }
  void Finish() override;

 private:
  static void Arrived(double, std::vector<unsigned char>* message, void* self);
  static void Reported(RtMidiError::Type type, const std::string& text, void* self);
  void OpenPorts(const PortRequest& request);
  void CheckHealth();

  std::string name_;
  std::string in_use_;
  bool sends_ = false;  // a port to send to is open
  MidiInbox inbox_;
  std::unique_ptr<RtMidiIn> in_;
  std::unique_ptr<RtMidiOut> out_;
  // Delivers to out_: destroyed before it.
  MidiOutbox outbox_;
};

AlsaConnection::AlsaConnection(const StackRequest& request)
    : name_(request.device),
      inbox_(name_),
      outbox_(name_, "ALSA", 0,
              [this](std::span<const uint8_t> m, std::optional<Time>) {
                out_->sendMessage(m.data(), m.size());
              }) {
  const std::string cause = Unavailable();
  if (!cause.empty()) MidiUnavailable(name_, cause);
  try {
    in_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "rx11 in");
    out_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "rx11 out");
  } catch (const RtMidiError& e) {
    MidiUnavailable(name_, e.getMessage());
  }
  in_->setErrorCallback(&AlsaConnection::Reported, this);
  out_->setErrorCallback(&AlsaConnection::Reported, this);
  OpenPorts(request.ports);
}

void AlsaConnection::OpenPorts(const PortRequest& request) {
  const StackPorts ports = Ports(*in_, *out_);
  const PortChoice choice = ChoosePorts(ports, request, name_);
  std::optional<std::string> to;
  std::optional<std::string> from;
  if (choice.to) to = ports.to[*choice.to];
  if (choice.from) from = ports.from[*choice.from];
  in_use_ = PortsInUse("alsa", to, from);
  if (choice.from) {
    in_->ignoreTypes(false, false, false);
    in_->setCallback(&AlsaConnection::Arrived, this);
    in_->openPort(*choice.from, "in");
  }
  if (choice.to) {
    out_->openPort(*choice.to, "out");
    sends_ = true;
  }
  if (auto failure = inbox_.Failure()) MidiUnavailable(name_, *failure);
}

size_t AlsaConnection::Receive(uint8_t* buffer, size_t capacity) {
  CheckHealth();
  return inbox_.Take(buffer, capacity);
}

void AlsaConnection::Send(uint8_t byte) {
  if (!sends_) NoPortToSendTo(name_);
  outbox_.Send(byte);
}

bool AlsaConnection::CanSend() {
  CheckHealth();
  return outbox_.HasRoom();
}

void AlsaConnection::Finish() {
  outbox_.Finish();
  CheckHealth();
}

void AlsaConnection::CheckHealth() {
  if (auto failure = inbox_.Failure()) MidiFailed(name_, *failure);
}

void AlsaConnection::Arrived(double, std::vector<unsigned char>* message, void* self) {
  static_cast<AlsaConnection*>(self)->inbox_.Push(*message);
}

// With this callback set RtMidi reports here instead of throwing. Each report but a debugging
// note means a port that is lost or a message that did not go.
void AlsaConnection::Reported(RtMidiError::Type type, const std::string& text, void* self) {
  if (type == RtMidiError::DEBUG_WARNING) return;
  static_cast<AlsaConnection*>(self)->inbox_.RecordFailure(text);
}

}  // namespace

std::unique_ptr<MidiConnection> OpenAlsaConnection(const StackRequest& request) {
  return std::make_unique<AlsaConnection>(request);
}

std::vector<std::string> ListAlsaPorts() {
  const std::string cause = Unavailable();
  if (!cause.empty()) return {"alsa: not available: " + cause};
  try {
    RtMidiIn in(RtMidi::LINUX_ALSA, "rx11 list");
    RtMidiOut out(RtMidi::LINUX_ALSA, "rx11 list");
    return PortLines("alsa", Ports(in, out));
  } catch (const RtMidiError& e) {
    return {"alsa: not available: " + e.getMessage()};
  }
}

}  // namespace rx11
