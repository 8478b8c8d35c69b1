#include "platform/terminal/terminal_type.h"

#include <ncurses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace rx11 {

bool CanPlaceCursor(const std::string& type, int fd) {
  if (type.empty()) return false;
  int found = 0;
  if (setupterm(type.c_str(), fd, &found) != OK) return false;
  const char* address = tigetstr(const_cast<char*>("cup"));
  const bool can = address != nullptr && address != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return can;
}

bool NoColourWanted() {
  const char* setting = std::getenv("NO_COLOR");
  return setting != nullptr && *setting != '\0';
}

bool IsTerminal(int fd) {
  return isatty(fd) == 1;
}

}  // namespace rx11
