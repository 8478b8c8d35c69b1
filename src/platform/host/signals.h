#pragma once

#include <signal.h>

namespace rx11 {

// The signals the program acts on. Their handlers only set flags, which the waits and the key
// read look at. SIGINT, SIGTERM, SIGHUP and SIGWINCH are kept blocked except while the program
// sleeps in ppoll() with WaitMask(), so that one arriving just before the sleep still ends it.
// A thread started after InstallSignalHandlers inherits the mask with all five blocked, so that
// no signal lands on a MIDI library's thread (JACK's real-time one among them). SIGIO (input may
// wait on the terminal) is then let through on the calling thread alone by AcceptInputSignal:
// it only sets a flag, and a capture that asks for keys between bytes without sleeping needs it.
void InstallSignalHandlers();

// Unblocks SIGIO on the calling thread, once the threads that must not take it are started.
void AcceptInputSignal();

// The signal mask to sleep with: the program's mask with the signals above unblocked.
const sigset_t* WaitMask();

// Each returns whether its signal arrived since the last call, and clears it.
bool TakeInterruptSignal();  // SIGINT: Ctrl-C from outside
bool TakeResizeSignal();     // SIGWINCH
bool TakeInputSignal();      // SIGIO
// SIGTERM or SIGHUP: its number, 0 when neither arrived. Stays set, so that every later wait
// ends the program too.
int TerminationSignal();

// Marks the terminal's input as possibly waiting, as SIGIO does.
void NoteInputSignal();

}  // namespace rx11
