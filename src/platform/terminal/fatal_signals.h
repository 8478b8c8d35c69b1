#pragma once

#include <termios.h>

#include <string_view>

namespace rx11 {

// While the menus hold the terminal, a signal whose default action ends the program and that
// the program neither acts on (kEndingSignals end it through its waits: SIGINT, SIGTERM,
// SIGQUIT, SIGUSR1, SIGXCPU from a CPU-time limit, ...) nor ignores (SIGPIPE, SIGXFSZ) first
// gives the terminal back, then ends the program as the signal would have, with its status:
// a crash, SIGABRT, the real-time signals. Only signals still at their default action are
// taken, so that what a library or a sanitizer set up stays its own; a handler of the
// program's own is one too, and keeps its signal.
//
// `restore` is what leaves the alternate screen and puts back the cursor and the colours, for
// `output_fd`; `modes` and `flags` are the input's modes and file status flags as they were.
// At most kMaxRestore bytes are kept.
inline constexpr size_t kMaxRestore = 256;
void GuardTerminal(int input_fd, int output_fd, const termios& modes, int flags,
                   std::string_view restore);
// Puts the signals back to their default action; the terminal is given back another way.
void ReleaseTerminal();

}  // namespace rx11
