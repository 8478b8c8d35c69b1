#pragma once

#include "commands/command_place.h"
#include "commands/invocation.h"

namespace rx11 {

// The commands that send the instrument's settings and real-time messages: set, apply, start,
// stop, continue, break, song and clock.
bool IsControlCommand(Command command);

// Runs one of them and returns the exit status (0). Its messages are built once, the same for a
// run and a dry run: a run sends them through the interface (set and apply: the break first,
// then every change, --pause apart); a dry run opens no device and prints each on `place.out`
// as the MIDI log writes it. Either way one line on `place.err` says what was sent.
int RunControlCommand(const Invocation& inv, CommandPlace& place);

}  // namespace rx11
