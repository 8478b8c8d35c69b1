#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/connection/midi_connection.h"

namespace rx11 {

// The texts that pick a connection's ports (see ChoosePorts): the port to send to, none for a
// connection that only listens, and the port to listen to, none for one that only sends.
struct PortRequest {
  std::optional<std::string> to;
  std::optional<std::string> from;
};

// What a connection through a MIDI stack is asked to open.
struct StackRequest {
  std::string device;  // the connection as the user named it (`jack:TEXT`), for messages
  PortRequest ports;
};

// The connections of one MIDI stack, in a shared object of their own (a module) that the
// program loads only when that stack is asked for, so that no other run needs the stack's
// libraries. A module exports one function of C linkage, named kStackModuleEntry, of type
// StackModuleEntry; what its functions throw (ProgramExit) reaches the program as if thrown
// by its own code, and a connection it opens uses the module for as long as the program runs.
class StackModule {
 public:
  // The one port to send to and the one port to listen to that `request` picks, each where it
  // asks for one. A connection with no port to send to ends the program with
  // exit_status::kSoftware when it is given a byte (see NoPortToSendTo). No
  // such port or several, or a stack that cannot be used: exit_status::kMidiUnavailable with a message
  // naming the device and the cause. Once open, whatever the stack reports as lost or refused
  // ends the program with exit_status::kMidiFailed.
  virtual std::unique_ptr<MidiConnection> Open(const StackRequest& request) const = 0;

  // --list-midi's lines for the stack (see PortLines), or one line saying why it cannot be used.
  virtual std::vector<std::string> List() const = 0;

 protected:
  ~StackModule() = default;
};

// The entry's name holds the number of this interface, so that a module of another one is
// refused instead of called.
inline constexpr const char* kStackModuleEntry = "rx11_stack_module_3";
using StackModuleEntry = const StackModule*();

}  // namespace rx11
