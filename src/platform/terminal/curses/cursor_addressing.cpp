/*
 * Loads a terminfo entry just to look up cup, then frees it.
 */
#include "platform/terminal/curses/cursor_addressing.h"

#include <ncurses.h>
#include <term.h>

namespace rx11 {

bool CanPlaceCursor(const std::string& type, int fd) {
  if (type.empty()) return false;
  int found = 0;
  // Without `found`, setupterm would print a message and exit on failure.
  if (setupterm(type.c_str(), fd, &found) != OK) return false;
  const char* address = tigetstr(const_cast<char*>("cup"));
  const bool can = address != nullptr && address != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return can;
}

}  // namespace rx11
