/*
 * Reads the colour setting and a descriptor's kind afresh at each call, keeping nothing.
 */
#include "platform/terminal/terminal_type.h"

#include <unistd.h>

#include <cstdlib>

namespace rx11 {

bool NoColourWanted() {
  const char* setting = std::getenv("NO_COLOR");
  return setting != nullptr && *setting != '\0';
}

bool IsTerminal(int fd) {
  return isatty(fd) == 1;
}

}  // namespace rx11
