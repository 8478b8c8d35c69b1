#pragma once

#include <string>

namespace rx11 {

// Whether a MIDI stack can be used at all, found without its libraries: each returns why not,
// empty when it may be. Neither touches a MIDI device or starts a server.

// A JACK2 server of this user listens on a socket named after the server (JACK_DEFAULT_SERVER,
// else "default") in `dir`, where libjack looks for it (see JackServerSocket). Looking for the
// socket costs a system call; libjack's own attempt to open a client where no server runs
// opens the server's metadata database and sleeps, some milliseconds.
std::string WhyNoJackServer(const std::string& dir = "/dev/shm");

// The ALSA sequencer is a device node the user may read and write.
std::string WhyNoAlsaSequencer(const std::string& node = "/dev/snd/seq");

// The socket of the JACK2 server that a client of this user opens, as libjack names it:
// `DIR/jack_NAME_UID_0`, or `DIR/jack_NAME_0` when JACK_PROMISCUOUS_SERVER is set at all
// (servers shared between users); NAME is JACK_DEFAULT_SERVER when set at all, even empty.
std::string JackServerSocket(const std::string& dir);

}  // namespace rx11
