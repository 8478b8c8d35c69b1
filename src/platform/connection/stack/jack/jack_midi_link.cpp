#include "platform/connection/stack/jack/jack_midi_link.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/connection/stack/jack/cycle_placement.h"
#include "platform/connection/stack/jack/jack_client_open.h"

namespace rx11 {
namespace {

constexpr size_t kRingSize = 16384;  // a power of two: jack_ringbuffer_create rounds up to one

// What goes before each message in the ring: its length, and the JACK time (jack_get_time's
// microseconds) it is due at, 0 for at once. Written and read as bytes, without padding.
struct Header {
  uint32_t length;
  jack_time_t due;
};
constexpr size_t kHeaderSize = sizeof(uint32_t) + sizeof(jack_time_t);

// A JACK ring holds one byte less than its size.
static_assert(JackMidiLink::kLargestMessage == kRingSize - 1 - kHeaderSize);

// A cycle of the server takes a few milliseconds, but a server without real-time priority on a
// busy machine may run none for a long while: the server has this long, as long as a device has
// to take a byte, to run the cycle that carries a message or makes a connection.
constexpr auto kServerLimit = std::chrono::seconds(2);
constexpr const char* kServerLimitText = "2 seconds";

// How far a run of timed messages, going at the server's sample rate, may come from the server's
// reckoning of their instants before they follow it again: a millisecond (a second's frames
// over this), well within the lead they are given with.
constexpr uint32_t kSlackPart = 1000;

// What went wrong on the JACK thread, which cannot build a message: the program's thread
// words it from the fault and the message's length.
enum Fault : int { kNoFault, kTooLongForCycle };

void Quiet(const char*) {}

// The JACK time of `due`, an instant of the steady clock: both clocks are read at one moment, and
// `due` is kept at its distance from it, so that it holds whatever clock JACK counts on. 0 (at
// once) for none, or for an instant already past.
jack_time_t JackTimeOf(std::optional<Time> due) {
  if (!due) return 0;
  const Time before = std::chrono::steady_clock::now();
  const jack_time_t now = jack_get_time();
  const Time after = std::chrono::steady_clock::now();
  const Duration ahead = *due - (before + (after - before) / 2);
  if (ahead <= Duration::zero()) return 0;
  return now + static_cast<jack_time_t>(
                   std::chrono::duration_cast<std::chrono::microseconds>(ahead).count());
}

bool PeekHeader(jack_ringbuffer_t* ring, Header& header) {
  char bytes[kHeaderSize];
  if (jack_ringbuffer_peek(ring, bytes, kHeaderSize) != kHeaderSize) return false;
  std::memcpy(&header.length, bytes, sizeof header.length);
  std::memcpy(&header.due, bytes + sizeof header.length, sizeof header.due);
  return true;
}

void* OpenCall(const std::string& name, unsigned& status) {
  jack_status_t bits{};
  jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &bits);
  status = static_cast<unsigned>(bits);
  return client;
}

}  // namespace

struct JackMidiLink::Client {
  Client(jack_client_t* h, Arrived a, Alarm w, Lost l)
      : handle(h), arrived(std::move(a)), alarm(std::move(w)), lost(std::move(l)) {}
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  // Closing first deactivates the client: its process callback, which uses the ring and the
  // callbacks, has stopped before they go.
  ~Client() {
    jack_client_close(handle);
    if (ring) jack_ringbuffer_free(ring);
  }

  jack_client_t* handle;
  Arrived arrived;
  Alarm alarm;
  Lost lost;
  std::atomic<bool> ports_changed = true;  // a port went away since MissingPort last looked
  jack_port_t* in = nullptr;
  jack_port_t* out = nullptr;
  jack_ringbuffer_t* ring = nullptr;
  bool active = false;
  bool stalled = false;  // a drain ran out of time: the server runs no cycle of the program's
  std::optional<PlacedInstant> last_timed;  // the JACK thread's alone
  // The first fault; fault_length is stored before it and read after it.
  std::atomic<int> fault = kNoFault;
  std::atomic<uint32_t> fault_length = 0;
};

std::unique_ptr<JackMidiLink> JackMidiLink::Open(Arrived arrived, Alarm alarm, Lost lost,
                                                 std::string& failure) {
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  const JackOpening opening = OpenJackClient(OpenCall, getpid());
  if (!opening.client) {
    failure = JackOpenFailure(opening.status);
    return nullptr;
  }
  auto client = std::make_unique<Client>(static_cast<jack_client_t*>(opening.client),
                                         std::move(arrived), std::move(alarm), std::move(lost));
  client->ring = jack_ringbuffer_create(kRingSize);
  if (!client->ring) {
    failure = "cannot make the JACK output ring";
    return nullptr;
  }
  return std::unique_ptr<JackMidiLink>(new JackMidiLink(std::move(client)));
}

// The callbacks are set before the client is activated, as JACK requires.
JackMidiLink::JackMidiLink(std::unique_ptr<Client> client) : client_(std::move(client)) {
  jack_client_t* handle = client_->handle;
  jack_set_process_callback(handle, &JackMidiLink::Process, client_.get());
  jack_on_info_shutdown(
      handle,
      [](jack_status_t, const char* reason, void* c) { ServerStopped(reason, c); },
      client_.get());
  jack_set_port_registration_callback(handle, &JackMidiLink::PortRegistered, client_.get());
}

JackMidiLink::~JackMidiLink() {
  Drain();
}

StackPorts JackMidiLink::Ports() const {
  return {PortsOfOthers(JackPortIsInput), PortsOfOthers(JackPortIsOutput)};
}

std::vector<std::string> JackMidiLink::PortsOfOthers(unsigned long direction) const {
  std::vector<std::string> names;
  const char** ports = jack_get_ports(client_->handle, nullptr, JACK_DEFAULT_MIDI_TYPE, direction);
  if (!ports) return names;
  for (const char** p = ports; *p; ++p) {
    jack_port_t* port = jack_port_by_name(client_->handle, *p);
    if (!port || !jack_port_is_mine(client_->handle, port)) names.emplace_back(*p);
  }
  jack_free(ports);
  return names;
}

std::string JackMidiLink::Join(const std::optional<std::string>& to,
                               const std::optional<std::string>& from) {
  Client& c = *client_;
  c.in = jack_port_register(c.handle, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  c.out = jack_port_register(c.handle, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  const std::string name = jack_get_client_name(c.handle);
  if (!c.in || !c.out) return "cannot register the ports " + name + ":in and " + name + ":out";
  if (jack_activate(c.handle) != 0) return "cannot activate the JACK client " + name;
  c.active = true;
  if (to && jack_connect(c.handle, jack_port_name(c.out), to->c_str()) != 0) {
    return "cannot connect to \"" + *to + "\"";
  }
  if (from && jack_connect(c.handle, from->c_str(), jack_port_name(c.in)) != 0) {
    return "cannot connect to \"" + *from + "\"";
  }
  return AwaitConnections(to, from);
}

// jack_connect returns once the server has noted the connections; they carry messages only from
// the cycle at which the server switches to the new graph, which it puts off while a client is
// late. A message sent before then would go nowhere. jack_port_connected sees the graph the
// cycles run.
std::string JackMidiLink::AwaitConnections(const std::optional<std::string>& to,
                                           const std::optional<std::string>& from) {
  const Client& c = *client_;
  const auto limit = std::chrono::steady_clock::now() + kServerLimit;
  for (;;) {
    const bool sending = !to || jack_port_connected(c.out) > 0;
    if (sending && (!from || jack_port_connected(c.in) > 0)) return "";
    if (std::chrono::steady_clock::now() >= limit) {
      return "the JACK server did not connect to \"" + (sending ? *from : *to) + "\" within " +
             kServerLimitText;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string JackMidiLink::MissingPort(const std::vector<std::string>& ports) {
  if (!client_->ports_changed.exchange(false)) return "";
  for (const std::string& name : ports) {
    if (!jack_port_by_name(client_->handle, name.c_str())) return name;
  }
  return "";
}

void JackMidiLink::ServerStopped(const char* reason, void* client) {
  const Lost& lost = static_cast<Client*>(client)->lost;
  if (lost) lost(std::string("the JACK server stopped: ") + reason);
}

void JackMidiLink::PortRegistered(unsigned, int registered, void* client) {
  if (!registered) static_cast<Client*>(client)->ports_changed = true;
}

bool JackMidiLink::Send(std::span<const uint8_t> message, std::optional<Time> due) {
  jack_ringbuffer_t* ring = client_->ring;
  const uint32_t length = static_cast<uint32_t>(message.size());
  if (jack_ringbuffer_write_space(ring) < kHeaderSize + message.size()) return false;
  const jack_time_t at = JackTimeOf(due);
  jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&length), sizeof length);
  jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&at), sizeof at);
  jack_ringbuffer_write(ring, reinterpret_cast<const char*>(message.data()), message.size());
  return true;
}

Duration JackMidiLink::Cycle() const {
  const double seconds = static_cast<double>(jack_get_buffer_size(client_->handle)) /
                         static_cast<double>(jack_get_sample_rate(client_->handle));
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

std::optional<std::string> JackMidiLink::Failure() const {
  const int fault = client_->fault.load(std::memory_order_acquire);
  if (fault == kNoFault) return std::nullopt;
  const std::string length = std::to_string(client_->fault_length.load());
  return "a message of " + length + " bytes does not fit a JACK cycle";
}

int JackMidiLink::Process(uint32_t frames, void* client) {
  TakeIncoming(*static_cast<Client*>(client), frames);
  GiveOutgoing(*static_cast<Client*>(client), frames);
  return 0;
}

void JackMidiLink::TakeIncoming(Client& client, uint32_t frames) {
  void* buffer = jack_port_get_buffer(client.in, frames);
  const uint32_t count = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
    client.arrived(std::span<const uint8_t>(event.buffer, event.size));
  }
}

// Each message goes at the frame it is due at, or at once (see PlaceInCycle); one due in a later
// cycle waits there, with everything behind it. A message that does not fit this cycle's buffer
// waits for the next one; only one that does not fit an empty buffer can never go.
void JackMidiLink::GiveOutgoing(Client& client, uint32_t frames) {
  jack_ringbuffer_t* ring = client.ring;
  void* buffer = jack_port_get_buffer(client.out, frames);
  jack_midi_clear_buffer(buffer);
  const jack_nframes_t start = jack_last_frame_time(client.handle);
  const jack_nframes_t rate = jack_get_sample_rate(client.handle);
  bool first = true;
  uint32_t earliest = 0;
  Header header;
  while (PeekHeader(ring, header) &&
         jack_ringbuffer_read_space(ring) >= kHeaderSize + header.length) {
    std::optional<uint32_t> due;
    if (header.due != 0) {
      due = FrameOfInstant(client.last_timed, header.due,
                           jack_time_to_frames(client.handle, header.due), rate, rate / kSlackPart);
    }
    const std::optional<uint32_t> offset = PlaceInCycle(due, start, frames, earliest);
    if (!offset) return;
    jack_midi_data_t* data = jack_midi_event_reserve(buffer, *offset, header.length);
    if (!data && !first) return;
    jack_ringbuffer_read_advance(ring, kHeaderSize);
    if (due) client.last_timed = PlacedInstant{header.due, *due};
    if (data) {
      jack_ringbuffer_read(ring, reinterpret_cast<char*>(data), header.length);
      earliest = *offset;
    } else {
      jack_ringbuffer_read_advance(ring, header.length);
      Fail(client, kTooLongForCycle, header.length);
    }
    first = false;
  }
}

// Only the first fault is kept; the program ends with it.
void JackMidiLink::Fail(Client& client, int fault, uint32_t length) {
  if (client.fault.load(std::memory_order_relaxed) != kNoFault) return;
  client.fault_length.store(length, std::memory_order_relaxed);
  client.fault.store(fault, std::memory_order_release);
  client.alarm();
}

std::optional<std::string> JackMidiLink::Drain() {
  Client& c = *client_;
  if (!c.active) return std::nullopt;
  const auto limit = std::chrono::steady_clock::now() + kServerLimit;
  while (!c.stalled && jack_ringbuffer_read_space(c.ring) > 0) {
    if (std::chrono::steady_clock::now() >= limit) c.stalled = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!c.stalled) return std::nullopt;
  return std::string("the JACK server did not take the last messages within ") + kServerLimitText;
}

}  // namespace rx11
