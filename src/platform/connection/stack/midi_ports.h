#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/connection/stack_module.h"

namespace rx11 {

// The ports of one MIDI stack that the program can use, each list in the order the stack gives
// them.
struct StackPorts {
  std::vector<std::string> to;    // ports that take messages: the program sends to one of them
  std::vector<std::string> from;  // ports that give messages: the program listens to one
};

// The client a port belongs to: its full name up to the first ':' ("drums" of "drums:in"; the
// name RtMidi gives an ALSA port ends in the client's and the port's numbers, another ':', so
// "Midi Through:Midi Through Port-0 14:0" is of "Midi Through").
std::string ClientOf(const std::string& port);

// The order --list-midi shows `names` in, as indexes into it: grouped by client, the clients
// in the order of their names, each client's ports in the stack's order. The numbers --midi
// counts by are places in this order.
std::vector<unsigned> ListedOrder(const std::vector<std::string>& names);

// Which of a MIDI stack's ports `text` (what followed `jack:` or `alsa:` in --midi) names:
// - digits alone: the port of that number, counting from 0 in the order of ListedOrder;
// - otherwise the port whose full name is `text`, or else the one port of the client named
//   `text`; a client of that name (one of `clients`, the stack's clients) that has no port
//   this way stands for the one port of the clients JACK named after it, `text-01` to
//   `text-99` (an application with one client for each direction); otherwise (no such client,
//   or none of it renamed) `text` picks the one port whose name contains it (an empty `text`
//   is in every name, so it picks the only port there is).
// Anything else ends the program with exit_status::kMidiUnavailable and a message that lists
// the candidates: every port when none fits, the ones that fit when several do. `device` is the
// connection as the user wrote it; `role` says what the ports are for ("to send to"). The
// result is an index into `names`.
unsigned MatchPort(const std::vector<std::string>& names, const std::string& text,
                   const std::string& device, const std::string& role,
                   const std::vector<std::string>& clients = {});

// The ports `request` picks (see MatchPort), as indexes into `ports.to` and `ports.from`; none
// in a direction the request asks for none. The port to send to is matched first, so its
// refusal is the one the user sees.
struct PortChoice {
  std::optional<unsigned> to;
  std::optional<unsigned> from;
};
PortChoice ChoosePorts(const StackPorts& ports, const PortRequest& request,
                       const std::string& device);

// --list-midi's lines for one stack, grouped by client: `STACK:CLIENT`, as --midi takes it,
// then indented beneath it `STACK:NAME (in)` for each of its ports the program can listen to
// and `STACK:NAME (out)` for each it can send to; `STACK: no ports` when there are none.
std::vector<std::string> PortLines(const std::string& stack, const StackPorts& ports);

// "jack: to drums:in, from drums:out", "jack: to drums:in" for a connection that listens to
// nothing, "jack: from drums:out" for one that sends nothing: the ports a connection uses, for
// the main menu.
std::string PortsInUse(const std::string& stack, const std::optional<std::string>& to,
                       const std::optional<std::string>& from);

// The end of a run that opened no port to send to (it only listens) when a byte is to be sent
// all the same: a fault of the program's own, exit_status::kSoftware, naming the device.
[[noreturn]] void NoPortToSendTo(const std::string& device);

}  // namespace rx11
