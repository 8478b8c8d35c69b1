#pragma once

#include "commands/command_place.h"
#include "commands/invocation.h"

namespace rx11 {

// rx11 probe: finds the channel the RX11 answers on by asking for its parameter dump on
// --channel, then on each other channel from 1 up, --timeout apart at most, until a parameter
// dump comes. Says which channel, how big the reply is and how soon it began (0); no reply on
// any channel is exit_status::kMidiUnavailable, with what to check.
int RunProbe(const Invocation& inv, CommandPlace& place);

}  // namespace rx11
