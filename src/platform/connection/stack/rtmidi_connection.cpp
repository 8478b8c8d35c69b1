/*
 * Opens one output and one input port of a MIDI stack and carries the program's bytes through
 * them, with ALSA going through RtMidi and JACK through JackMidiLink. Sent bytes pass from the
 * assembler, which makes messages of them, to the pacer and from there to Deliver; received
 * messages land in the inbox, where Receive fetches them. Failures met in callbacks or during
 * delivery are only recorded in the inbox, and CheckHealth ends the program over them at the next
 * Receive or CanSend. The same table of stacks serves parsing a device name and listing the ports.
 */
#include "platform/connection/stack/rtmidi_connection.h"

#include <RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/connection/midi_assembler.h"
#include "platform/connection/stack/jack_midi_link.h"
#include "platform/connection/stack/jack_watch.h"
#include "platform/connection/stack/midi_inbox.h"
#include "platform/connection/stack/midi_pacer.h"
#include "platform/connection/stack/midi_ports.h"

namespace rx11 {
namespace {

using Stack = StackDevice::Stack;

struct StackInfo {
  Stack stack;
  const char* prefix;
  const char* title;
  RtMidi::Api api;
  // The longest message the stack's output takes; 0: no limit of its own.
  size_t largest_message;
};

constexpr StackInfo kStacks[] = {
    {Stack::kAlsa, "alsa", "ALSA", RtMidi::LINUX_ALSA, 0},
    {Stack::kJack, "jack", "JACK", RtMidi::UNIX_JACK, JackMidiLink::kLargestMessage},
};

// The result of the search is used without a check, so each value of Stack needs its row in
// kStacks.
const StackInfo& Info(Stack stack) {
  return *std::find_if(std::begin(kStacks), std::end(kStacks),
                       [stack](const StackInfo& s) { return s.stack == stack; });
}

constexpr const char* kAlsaSequencer = "/dev/snd/seq";

// The program's bytes queued for the stack before MIDI OUT counts as busy: far more than the
// longest run the program sends at once (a dump of 8,210 bytes).
constexpr size_t kBacklogLimit = 64 * 1024;

bool BuiltIn(RtMidi::Api api) {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  return std::find(apis.begin(), apis.end(), api) != apis.end();
}

// Why the stack cannot be used, empty when it can. RtMidi, asked for a stack that is not
// there, prints to the terminal (and JACK's output may spin), so it is asked only after this.
std::string Unavailable(const StackInfo& info, std::unique_ptr<JackWatch>* watch,
                        JackWatch::Lost lost = {}) {
  if (!BuiltIn(info.api)) return "this rx11 is built without " + std::string(info.title);
  if (info.stack == Stack::kAlsa && access(kAlsaSequencer, R_OK | W_OK) != 0) {
    return std::string("there is no ALSA sequencer (") + kAlsaSequencer + ": " +
           std::strerror(errno) + ")";
  }
  // Only JACK fills `watch`; for ALSA it stays null, which is why CheckHealth tests it before use.
  if (info.stack == Stack::kJack) {
    *watch = JackWatch::Connect(std::move(lost));
    if (!*watch) return "no JACK server is running";
  }
  return "";
}

// Works for RtMidiIn and RtMidiOut alike. A name's place in the result is its RtMidi port number,
// so an index from MatchPort can go straight to openPort.
template <typename Port>
std::vector<std::string> PortNames(Port& port) {
  std::vector<std::string> names;
  const unsigned count = port.getPortCount();
  for (unsigned i = 0; i < count; ++i) names.push_back(port.getPortName(i));
  return names;
}

// Either in_ and out_ are set (ALSA) or jack_ is (JACK), never both; Deliver tells the two cases
// apart by jack_.
class StackConnection final : public MidiConnection {
 public:
  StackConnection(std::string name, const StackInfo& info, const std::string& text);
  ~StackConnection() override;

  const std::string& Name() const override { return name_; }
  size_t Receive(uint8_t* buffer, size_t capacity) override;
  bool CanSend() override;
  void Send(uint8_t byte) override { assembler_.Feed(byte); }
  int PollFd() const override { return inbox_.Fd(); }
  // The descriptor wakes the program for input only; room comes back as the pacer drains.
  bool PollFdShowsRoom() const override { return false; }

 private:
  // Static because RtMidi takes plain function pointers; `self` brings the connection back.
  static void Arrived(double, std::vector<unsigned char>* message, void* self);
  static void Reported(RtMidiError::Type type, const std::string& text, void* self);
  void OpenPorts(const std::string& text);
  void OpenJackPorts(const std::string& text);
  void Deliver(std::span<const uint8_t> message);
  void CheckHealth();
  void Assembled(std::span<const uint8_t> message);

  std::string name_;
  const StackInfo& info_;
  // Declared ahead of watch_, in_, out_ and jack_, whose callbacks write to it: members are
  // destroyed in reverse order, so the inbox outlives them all.
  MidiInbox inbox_;
  std::unique_ptr<JackWatch> watch_;
  std::unique_ptr<RtMidiIn> in_;
  std::unique_ptr<RtMidiOut> out_;
  // JACK goes through a client of the program's own instead of RtMidi's (see JackMidiLink).
  std::unique_ptr<JackMidiLink> jack_;
  // The port to send to comes first, then the one to listen to; Join is given them in that order.
  std::vector<std::string> ports_;  // the two ports' full names
  bool ending_ = false;             // the destructor is flushing: nothing may throw
  // The pacer delivers to out_, and the assembler to the pacer: they are destroyed first.
  MidiPacer pacer_;
  MidiAssembler assembler_;
};

StackConnection::StackConnection(std::string name, const StackInfo& info, const std::string& text)
    : name_(std::move(name)),
      info_(info),
      inbox_(name_),
      pacer_([this](std::span<const uint8_t> m) { Deliver(m); }, MidiPacer::kWireByte),
      assembler_([this](std::span<const uint8_t> m) { Assembled(m); }) {
  // A loss that the watch reports later is only noted in the inbox here, and ends the program at
  // the next CheckHealth.
  const std::string cause =
      Unavailable(info_, &watch_, [this](const std::string& why) { inbox_.RecordFailure(why); });
  if (!cause.empty()) MidiUnavailable(name_, cause);
  if (info_.stack == Stack::kJack) {
    OpenJackPorts(text);
    return;
  }
  // No error callback is set yet, so RtMidi still reports a failed construction by throwing. After
  // the two calls below, errors go to Reported instead and have to be looked up in the inbox.
  try {
    in_ = std::make_unique<RtMidiIn>(info_.api, "rx11 in");
    out_ = std::make_unique<RtMidiOut>(info_.api, "rx11 out");
  } catch (const RtMidiError& e) {
    MidiUnavailable(name_, e.getMessage());
  }
  in_->setErrorCallback(&StackConnection::Reported, this);
  out_->setErrorCallback(&StackConnection::Reported, this);
  OpenPorts(text);
}

StackConnection::~StackConnection() {
  // Must come before the flush: a message that is too long would otherwise make Assembled call
  // MidiFailed from inside a destructor.
  ending_ = true;
  assembler_.Flush();
}

void StackConnection::OpenPorts(const std::string& text) {
  const unsigned out_port = MatchPort(PortNames(*out_), text, name_, "to send to");
  const unsigned in_port = MatchPort(PortNames(*in_), text, name_, "to listen to");
  ports_ = {out_->getPortName(out_port), in_->getPortName(in_port)};
  // RtMidi drops system exclusive, timing and active sensing messages unless told otherwise; three
  // times false lets them all through.
  in_->ignoreTypes(false, false, false);
  // Set before the port opens, so that even the first message goes to Arrived and not into
  // RtMidi's own queue.
  in_->setCallback(&StackConnection::Arrived, this);
  in_->openPort(in_port, "in");
  out_->openPort(out_port, "out");
  // openPort does not throw once the error callback is set, so a refusal shows up only here. At
  // this stage it counts as a port that is unavailable, not as a connection that failed.
  if (auto failure = inbox_.Failure()) MidiUnavailable(name_, *failure);
  if (watch_) {
    const std::string missing = watch_->MissingPort(ports_);
    if (!missing.empty()) MidiUnavailable(name_, "the port \"" + missing + "\" is gone");
  }
}

void StackConnection::OpenJackPorts(const std::string& text) {
  jack_ = JackMidiLink::Open([this](std::span<const uint8_t> m) { return inbox_.PushRealTime(m); },
                             [this] { inbox_.RaiseAlarm(); });
  if (!jack_) MidiUnavailable(name_, "no JACK server is running");
  // Each list is fetched once and used both for matching and for looking up the name, so the index
  // stays right even if ports come or go meanwhile.
  const std::vector<std::string> to = jack_->Ports(true);
  const std::vector<std::string> from = jack_->Ports(false);
  ports_ = {to[MatchPort(to, text, name_, "to send to")],
            from[MatchPort(from, text, name_, "to listen to")]};
  // The result of Join is held back until the ports have been checked: if one has vanished, the
  // user is told which port is gone instead of reading Join's own message.
  const std::string failure = jack_->Join(ports_[0], ports_[1]);
  const std::string missing = watch_->MissingPort(ports_);
  if (!missing.empty()) MidiUnavailable(name_, "the port \"" + missing + "\" is gone");
  if (!failure.empty()) MidiUnavailable(name_, failure);
}

// A message the JACK ring has no room for is recorded, not thrown, and the program ends at the
// next CheckHealth.
void StackConnection::Deliver(std::span<const uint8_t> message) {
  if (!jack_) {
    out_->sendMessage(message.data(), message.size());
  } else if (!jack_->Send(message)) {
    inbox_.RecordFailure("a message of " + std::to_string(message.size()) +
                         " bytes found no room in the JACK output ring");
  }
}

size_t StackConnection::Receive(uint8_t* buffer, size_t capacity) {
  // Checked before taking anything, so a recorded failure ends the program even while received
  // bytes still wait.
  CheckHealth();
  return inbox_.Take(buffer, capacity);
}

bool StackConnection::CanSend() {
  CheckHealth();
  // A soft limit, as Send does not test it: at a backlog of 65,535 the answer is still true, and a
  // dump of 8,210 bytes sent then is queued whole.
  return pacer_.Backlog() < kBacklogLimit;
}

// Looks at the inbox, then the JACK link, then the watched ports, and reports the first cause it
// finds. Callers run it on the program's side, where ending the program is allowed, unlike in the
// callbacks.
void StackConnection::CheckHealth() {
  if (auto failure = inbox_.Failure()) {
    MidiFailed(name_, *failure);
  }
  if (jack_) {
    if (auto failure = jack_->Failure()) MidiFailed(name_, *failure);
  }
  if (!watch_) return;
  const std::string missing = watch_->MissingPort(ports_);
  if (!missing.empty()) {
    MidiFailed(name_, "the port \"" + missing + "\" is gone");
  }
}

void StackConnection::Assembled(std::span<const uint8_t> message) {
  // A message of exactly the largest size passes. A longer one ends the program, or is dropped
  // silently when the destructor is flushing.
  if (info_.largest_message != 0 && message.size() > info_.largest_message) {
    if (ending_) return;
    MidiFailed(name_, "a message of " + std::to_string(message.size()) + " bytes is more than " +
                          info_.title + " carries (" + std::to_string(info_.largest_message) +
                          " at most)");
  }
  pacer_.Queue(message);
}

// RtMidi calls this on its own input thread, so it touches nothing but the inbox. The time stamp
// is ignored.
void StackConnection::Arrived(double, std::vector<unsigned char>* message, void* self) {
  static_cast<StackConnection*>(self)->inbox_.Push(*message);
}

// With this callback set RtMidi reports here instead of throwing. Each report but a debugging
// note means a port that is lost or a message that did not go.
void StackConnection::Reported(RtMidiError::Type type, const std::string& text, void* self) {
  if (type == RtMidiError::DEBUG_WARNING) return;
  static_cast<StackConnection*>(self)->inbox_.RecordFailure(text);
}

// Problems become lines of the list, so one stack that cannot be used does not keep the others
// from being shown. The catch works because these two clients get no error callback, which leaves
// RtMidi throwing.
void ListStack(const StackInfo& info, std::vector<std::string>& lines) {
  const std::string prefix = std::string(info.prefix) + ":";
  std::unique_ptr<JackWatch> watch;
  const std::string cause = Unavailable(info, &watch);
  if (!cause.empty()) {
    lines.push_back(prefix + " not available: " + cause);
    return;
  }
  try {
    RtMidiIn in(info.api, "rx11 list");
    RtMidiOut out(info.api, "rx11 list");
    for (const std::string& name : PortNames(in)) lines.push_back(prefix + name + " (in)");
    for (const std::string& name : PortNames(out)) lines.push_back(prefix + name + " (out)");
    if (in.getPortCount() == 0 && out.getPortCount() == 0) lines.push_back(prefix + " no ports");
  } catch (const RtMidiError& e) {
    lines.push_back(prefix + " not available: " + e.getMessage());
  }
}

}  // namespace

std::optional<StackDevice> ParseStackDevice(const std::string& device) {
  for (const StackInfo& info : kStacks) {
    const std::string prefix = std::string(info.prefix) + ":";
    // Only the prefix is cut off, so later colons stay: "jack:drums:in" gives the text "drums:in",
    // and "alsa:" an empty text. A path matches no prefix and gives nullopt.
    if (device.starts_with(prefix)) return StackDevice{info.stack, device.substr(prefix.size())};
  }
  return std::nullopt;
}

std::unique_ptr<MidiConnection> OpenStackConnection(const std::string& device,
                                                    const StackDevice& where) {
  return std::make_unique<StackConnection>(device, Info(where.stack), where.text);
}

std::vector<std::string> ListMidiPorts() {
  std::vector<std::string> lines;
  for (const StackInfo& info : kStacks) ListStack(info, lines);
  for (const std::string& node : RawMidiNodes()) lines.push_back(node);
  return lines;
}

}  // namespace rx11
