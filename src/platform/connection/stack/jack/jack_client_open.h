#pragma once

#include <functional>
#include <string>

namespace rx11 {

// One call of jack_client_open for the program's client, under `name`: the client, or null with
// JACK's status bits (JackStatus) in `status`.
using JackOpenCall = std::function<void*(const std::string& name, unsigned& status)>;

struct JackOpening {
  void* client;     // null when the server did not open it
  unsigned status;  // the status bits of the last call
};

// The program's client "rx11", opened by `open`; when the server refused to register it
// (JackServerError), opened once more under a name of this process's own, "rx11-PID". A JACK2
// client's notification socket is named after the client's name and the user alone, so a
// client of the same name that opens or closes on another server of the user at the same
// moment takes the socket over or removes it, and the server then cannot reach this one.
JackOpening OpenJackClient(const JackOpenCall& open, int pid);

// Why the server did not open the client, from the status bits of jack_client_open:
// "the JACK server refused the client (status 0x21)".
std::string JackOpenFailure(unsigned status);

}  // namespace rx11
