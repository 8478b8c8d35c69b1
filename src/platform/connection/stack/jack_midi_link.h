#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/connection/stack/midi_ports.h"

namespace rx11 {

// The program's two MIDI ports on a JACK server, `rx11:in` and `rx11:out`, joined to one port of
// another client each way. The ports are registered before the client is activated and go away
// with the client itself, never one by one while it is active: libjack 1.9 walks a client's port
// list on its notification thread (latency updates after any graph change) while
// jack_port_unregister edits the same list on the caller's thread without a lock, and a program
// that unregisters a port just as another client leaves crashes.
class JackMidiLink {
 public:
  // Both are called on the JACK thread, which must not wait: neither may take a lock,
  // allocate or block. Arrived takes every message (a receiver that has no room left drops its
  // oldest bytes); Alarm tells the program's thread to look at Failure(). They run only once
  // Join has activated the client, so a link opened only to list Ports() may leave them empty.
  using Arrived = std::function<void(std::span<const uint8_t> message)>;
  using Alarm = std::function<void()>;

  // The largest message Send takes: the output ring's 16 KiB less one byte, less the 4-byte
  // length that goes with each message.
  static constexpr size_t kLargestMessage = 16379;

  // Null when no JACK server is running.
  static std::unique_ptr<JackMidiLink> Open(Arrived arrived, Alarm alarm);
  ~JackMidiLink();
  JackMidiLink(const JackMidiLink&) = delete;
  JackMidiLink& operator=(const JackMidiLink&) = delete;

  // Full names of the other clients' MIDI ports, in the server's order. The one list that
  // --list-midi shows and that --midi picks from, so that their numbers agree.
  StackPorts Ports() const;

  // Activates the client and joins rx11:out to `to` and `from` to rx11:in; returns once the
  // connections carry messages. Empty on success, else the cause.
  std::string Join(const std::string& to, const std::string& from);

  // Any one thread. False when the output ring has no room for the message (the JACK thread
  // has not run for a long time).
  bool Send(std::span<const uint8_t> message);

  // The first failure on the JACK thread, empty while there is none. Any one thread; takes no
  // lock.
  std::optional<std::string> Failure() const;

  // Returns once the JACK thread has taken every message sent, so that they reach the port
  // before the client and its ports go away; destroying the link does the same. The cause when
  // the server has not taken them in time; every later call then returns at once with it.
  std::optional<std::string> Drain();

 private:
  struct Client;
  explicit JackMidiLink(std::unique_ptr<Client> client);
  std::vector<std::string> PortsOfOthers(unsigned long direction) const;
  static int Process(uint32_t frames, void* client);
  static void TakeIncoming(Client& client, uint32_t frames);
  static void GiveOutgoing(Client& client, uint32_t frames);
  static void Fail(Client& client, int fault, uint32_t length);
  std::string AwaitConnections(const std::string& to, const std::string& from);

  std::unique_ptr<Client> client_;
};

}  // namespace rx11
