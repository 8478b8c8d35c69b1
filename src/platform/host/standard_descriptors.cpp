#include "platform/host/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace rx11 {
namespace {

bool closed_at_start[3] = {};

bool IsClosed(int fd) {
  return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

// open(2) gives the lowest free number, which is `fd` itself once those below it are open.
void OpenNullOnto(int fd) {
  const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened < 0 || opened == fd) return;
  dup2(opened, fd);
  close(opened);
}

}  // namespace

void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!IsClosed(fd)) continue;
    closed_at_start[fd] = true;
    OpenNullOnto(fd);
  }
}

StandardStreams StandardStreamsAsFound() {
  return {closed_at_start[STDIN_FILENO] ? -1 : STDIN_FILENO,
          closed_at_start[STDOUT_FILENO] ? -1 : STDOUT_FILENO};
}

}  // namespace rx11
