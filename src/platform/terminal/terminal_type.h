#pragma once

#include <string>

namespace rx11 {

// Whether terminfo knows the terminal type `type` and it can move the cursor to any place
// (cup). The menus are drawn all over the screen: on a terminal without cursor addressing
// (dumb) they would come out as a stream of blanks. Looks only: the terminal at `fd` is left as
// it is.
bool CanPlaceCursor(const std::string& type, int fd);

// Whether the user asks for the menus without colour: NO_COLOR set and not empty, the
// convention of terminal programs.
bool NoColourWanted();

// Whether the descriptor `fd` is a terminal (a command shows its progress on standard error
// only when it is one).
bool IsTerminal(int fd);

}  // namespace rx11
