#include "platform/connection/stack/jack/jack_connection.h"

#include "platform/connection/stack/jack/jack_midi_link.h"
#include "platform/connection/stack/midi_inbox.h"
#include "platform/connection/stack/midi_outbox.h"
#include "platform/connection/stack/midi_ports.h"

namespace rx11 {
namespace {

class JackConnection final : public MidiConnection {
 public:
  explicit JackConnection(const StackRequest& request);

  const std::string& Name() const override { return name_; }
  std::string InUse() const override { return PortsInUse("jack", to_, from_); }
  size_t Receive(uint8_t* buffer, size_t capacity) override;
  bool CanSend() override;
  void Send(uint8_t byte) override;
  int PollFd() const override { return inbox_.Fd(); }
  // The descriptor wakes the program for input only; room comes back as the pacer drains.
  bool PollFdShowsRoom() const override { return false; }
  std::optional<Time> RoomAt() const override { return outbox_.RoomAt(); }
  // A message is placed at the frame of its instant in the cycle that holds it, and the cycle
  // is put together before it runs: the message is to be in the ring a cycle ahead of its own,
  // and another cycle leaves room for the program's and the pacer's wake-ups.
  Duration Lead() const override { return 2 * link_->Cycle(); }
  void NextDueAt(Time due) override { outbox_.NextDueAt(due); }
  void Finish() override;

 private:
  void OpenPorts(const PortRequest& request);
  void Deliver(std::span<const uint8_t> message, std::optional<Time> due);
  void CheckHealth();
  std::string Gone();

  std::string name_;
  MidiInbox inbox_;
  std::unique_ptr<JackMidiLink> link_;
  std::vector<std::string> ports_;   // the full names of the ports in use
  std::optional<std::string> to_;    // the port sent to
  std::optional<std::string> from_;  // the port listened to
  // Delivers to link_: destroyed before it.
  MidiOutbox outbox_;
};

JackConnection::JackConnection(const StackRequest& request)
    : name_(request.device),
      inbox_(name_),
      outbox_(name_, "JACK", JackMidiLink::kLargestMessage,
              [this](std::span<const uint8_t> m, std::optional<Time> due) { Deliver(m, due); }) {
  std::string failure;
  link_ = JackMidiLink::Open([this](std::span<const uint8_t> m) { return inbox_.PushRealTime(m); },
                             [this] { inbox_.RaiseAlarm(); },
                             [this](const std::string& why) { inbox_.RecordFailure(why); }, failure);
  if (!link_) MidiUnavailable(name_, failure);
  OpenPorts(request.ports);
}

void JackConnection::OpenPorts(const PortRequest& request) {
  const StackPorts ports = link_->Ports();
  const PortChoice choice = ChoosePorts(ports, request, name_);
  if (choice.to) {
    to_ = ports.to[*choice.to];
    ports_.push_back(*to_);
  }
  if (choice.from) {
    from_ = ports.from[*choice.from];
    ports_.push_back(*from_);
  }
  const std::string failure = link_->Join(to_, from_);
  const std::string gone = Gone();
  if (!gone.empty()) MidiUnavailable(name_, gone);
  if (!failure.empty()) MidiUnavailable(name_, failure);
}

void JackConnection::Deliver(std::span<const uint8_t> message, std::optional<Time> due) {
  if (!link_->Send(message, due)) {
    inbox_.RecordFailure("a message of " + std::to_string(message.size()) +
                         " bytes found no room in the JACK output ring");
  }
}

size_t JackConnection::Receive(uint8_t* buffer, size_t capacity) {
  CheckHealth();
  return inbox_.Take(buffer, capacity);
}

void JackConnection::Send(uint8_t byte) {
  if (!to_) NoPortToSendTo(name_);
  outbox_.Send(byte);
}

bool JackConnection::CanSend() {
  CheckHealth();
  return outbox_.HasRoom();
}

// A port that has gone by now no longer matters: only what was sent does.
void JackConnection::Finish() {
  outbox_.Finish();
  const std::optional<std::string> stalled = link_->Drain();
  if (auto failure = inbox_.Failure()) MidiFailed(name_, *failure);
  if (auto failure = link_->Failure()) MidiFailed(name_, *failure);
  if (stalled) MidiFailed(name_, *stalled);
}

void JackConnection::CheckHealth() {
  if (auto failure = inbox_.Failure()) MidiFailed(name_, *failure);
  if (auto failure = link_->Failure()) MidiFailed(name_, *failure);
  const std::string gone = Gone();
  if (!gone.empty()) MidiFailed(name_, gone);
}

// Why one of the ports in use can no longer be used; empty while all are there.
std::string JackConnection::Gone() {
  const std::string missing = link_->MissingPort(ports_);
  return missing.empty() ? "" : "the port \"" + missing + "\" is gone";
}

}  // namespace

std::unique_ptr<MidiConnection> OpenJackConnection(const StackRequest& request) {
  return std::make_unique<JackConnection>(request);
}

std::vector<std::string> ListJackPorts() {
  std::string failure;
  const std::unique_ptr<JackMidiLink> link = JackMidiLink::Open({}, {}, {}, failure);
  if (!link) return {"jack: not available: " + failure};
  return PortLines("jack", link->Ports());
}

}  // namespace rx11
