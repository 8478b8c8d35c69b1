#pragma once

#include <signal.h>

namespace rx11 {

// The signals the program acts on. Their handlers only set flags, which the waits and the key
// read look at, and make a wake-up descriptor readable, so that a sleep that begins just after
// one arrived still ends at once. The signals that end the program (kEndingSignals: SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, ...), SIGWINCH and SIGIO are blocked by
// InstallSignalHandlers, so that a thread started after it (a MIDI library's, JACK's real-time
// one among them) takes none of them; AcceptSignals then lets them through on the program's
// own thread alone, at any moment: a loop that never sleeps still sees the flags. SIGPIPE is
// ignored.
void InstallSignalHandlers();

// A write beyond the file-size limit (ulimit -f) fails with EFBIG, reported as a full disk,
// instead of SIGXFSZ ending the program with nothing said and a terminal left raw. For the
// program's first moment, before any file is written.
void IgnoreFileSizeLimitSignal();

// Lets the program's signals through on the calling thread, once the threads that must not take
// them are started.
void AcceptSignals();

// While it lives, the program's signals come through on the calling thread as after AcceptSignals,
// for a wait that must hear them before the MIDI side is open (a read of a pipe); at its end
// the mask it found is put back. Before InstallSignalHandlers the signals act as by default,
// and it changes nothing.
class SignalsLetThrough {
 public:
  SignalsLetThrough();
  ~SignalsLetThrough();
  SignalsLetThrough(const SignalsLetThrough&) = delete;
  SignalsLetThrough& operator=(const SignalsLetThrough&) = delete;

 private:
  sigset_t saved_;
};

// A descriptor that polls readable once one of the signals has come since the last
// ClearSignalWake. Whoever clears it looks at the flags afterwards.
int SignalWakeFd();
void ClearSignalWake();

// Each returns whether its signal arrived since the last call, and clears it.
bool TakeInterruptSignal();  // SIGINT: Ctrl-C from outside
bool TakeResizeSignal();     // SIGWINCH
bool TakeInputSignal();      // SIGIO
// One of kEndingSignals but SIGINT (SIGTERM, SIGHUP, SIGQUIT, ...): the number of the latest
// to arrive, 0 when none did. Stays set, so that every later wait ends the program too.
int TerminationSignal();
// Ends the program with 128 + the signal once one of those has come.
void EndIfTerminated();
// The same, and with 128 + SIGINT when Ctrl-C came from outside a terminal the program reads
// (a command's Ctrl-C).
void EndIfSignalled();

// Marks the terminal's input as possibly waiting, as SIGIO does.
void NoteInputSignal();

}  // namespace rx11
