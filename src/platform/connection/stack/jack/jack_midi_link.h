#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/connection/stack/midi_ports.h"

namespace rx11 {

// The program's one client of a JACK server, "rx11" (see OpenJackClient): it lists the other
// clients' ports, carries MIDI through its two ports `rx11:in` and `rx11:out`, each joined to
// one port of another client, and hears the server stop and ports go away. From its opening on, JACK's own
// complaints are kept off the terminal. The ports are registered before the client is
// activated and go away with the client itself, never one by one while it is active: libjack
// 1.9 walks a client's port list on its notification thread (latency updates after any graph
// change) while jack_port_unregister edits the same list on the caller's thread without a lock,
// and a program that unregisters a port just as another client leaves crashes.
class JackMidiLink {
 public:
  // Both are called on the JACK thread, which must not wait: neither may take a lock,
  // allocate or block. Arrived takes every message (a receiver that has no room left drops its
  // oldest bytes); Alarm tells the program's thread to look at Failure(). They run only once
  // Join has activated the client, so a link opened only to list Ports() may leave them and
  // Lost empty.
  using Arrived = std::function<void(std::span<const uint8_t> message)>;
  using Alarm = std::function<void()>;
  // Called on JACK's notification thread when the server stops, with the cause.
  using Lost = std::function<void(const std::string& cause)>;

  // The largest message Send takes: the output ring's 16 KiB less one byte, less the 4-byte
  // length and the 8-byte instant that go with each message.
  static constexpr size_t kLargestMessage = 16371;

  // The link, or null with the cause in `failure` when the server does not open the client
  // (see JackOpenFailure). Never starts a server.
  static std::unique_ptr<JackMidiLink> Open(Arrived arrived, Alarm alarm, Lost lost,
                                            std::string& failure);
  ~JackMidiLink();
  JackMidiLink(const JackMidiLink&) = delete;
  JackMidiLink& operator=(const JackMidiLink&) = delete;

  // Full names of the other clients' MIDI ports, in the server's order. The one list that
  // --list-midi shows and that --midi picks from, so that their numbers agree.
  StackPorts Ports() const;

  // Activates the client and joins rx11:out to `to` and `from` to rx11:in, each where there is
  // one (both ports are registered either way); returns once the connections carry messages.
  // Empty on success, else the cause.
  std::string Join(const std::optional<std::string>& to, const std::optional<std::string>& from);

  // The first of `ports` (full names) that no longer exists; empty when all do. Only asks the
  // server after a port has gone away somewhere, so it is cheap to call often.
  std::string MissingPort(const std::vector<std::string>& ports);

  // Any one thread. False when the output ring has no room for the message (the JACK thread
  // has not run for a long time). A message with a `due` instant goes at the frame of that
  // instant (see PlaceInCycle), one without at once; either way after every message sent before
  // it.
  bool Send(std::span<const uint8_t> message, std::optional<Time> due);

  // How long one process cycle of the server lasts now (its buffer size at its sample rate).
  Duration Cycle() const;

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
  static void ServerStopped(const char* reason, void* client);
  static void PortRegistered(unsigned port, int registered, void* client);
  std::string AwaitConnections(const std::optional<std::string>& to,
                               const std::optional<std::string>& from);

  std::unique_ptr<Client> client_;
};

}  // namespace rx11
