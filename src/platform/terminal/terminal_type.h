#pragma once

namespace rx11 {

// Whether the user asks for the menus without colour: NO_COLOR set and not empty, the
// convention of terminal programs.
bool NoColourWanted();

// Whether the descriptor `fd` is a terminal (a command shows its progress on standard error
// only when it is one).
bool IsTerminal(int fd);

}  // namespace rx11
