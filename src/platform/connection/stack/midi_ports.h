#pragma once

#include <string>
#include <vector>

namespace rx11 {

// The ports of one MIDI stack that the program can use, each list in the order the stack gives
// them: the order --list-midi shows them in and the numbers --midi counts by.
struct StackPorts {
  std::vector<std::string> to;    // ports that take messages: the program sends to one of them
  std::vector<std::string> from;  // ports that give messages: the program listens to one
};

// Which of a MIDI stack's ports `text` (what followed `jack:` or `alsa:` in --midi) names:
// - digits alone: the port of that number, counting from 0 in the order the stack lists them;
// - otherwise the port whose full name is `text`, or else the one port whose name contains it
//   (an empty `text` is in every name, so it picks the only port there is).
// Anything else ends the program with exit_status::kMidiUnavailable and a message that lists
// the candidates: every port when none fits, the ones that fit when several do. `device` is the
// connection as the user wrote it; `role` says what the ports are for ("to send to").
unsigned MatchPort(const std::vector<std::string>& names, const std::string& text,
                   const std::string& device, const std::string& role);

// The two ports `text` picks (see MatchPort), as indexes into `ports.to` and `ports.from`. The
// port to send to is matched first, so its refusal is the one the user sees.
struct PortChoice {
  unsigned to;
  unsigned from;
};
PortChoice ChoosePorts(const StackPorts& ports, const std::string& text, const std::string& device);

// --list-midi's lines for one stack: `STACK:NAME (in)` for each port the program can listen to,
// then `STACK:NAME (out)` for each it can send to; `STACK: no ports` when there are none.
std::vector<std::string> PortLines(const std::string& stack, const StackPorts& ports);

// "jack: to drums:in, from drums:out": the two ports a connection uses, for the main menu.
std::string PortsInUse(const std::string& stack, const std::string& to, const std::string& from);

}  // namespace rx11
