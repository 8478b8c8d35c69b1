// The standard descriptors as the program finds them at its start.

#include "platform/host/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

namespace rx11 {
namespace {

bool IsDevNull(int fd) {
  struct stat on_fd {};
  struct stat null {};
  return fstat(fd, &on_fd) == 0 && stat("/dev/null", &null) == 0 &&
         S_ISCHR(on_fd.st_mode) && on_fd.st_rdev == null.st_rdev;
}

// In a child process of its own, each with other descriptors closed: every closed one of 0-2
// gets /dev/null, so that the next file opened takes a number above them; `-` then finds no
// standard stream where one was closed, and the open ones as they were.
TEST(StandardDescriptors, AClosedOneGetsDevNullAndIsNoStreamForDash) {
  struct Case {
    bool in, out, err;  // closed at the start
  };
  for (const Case c : {Case{true, false, false}, Case{false, true, false},
                       Case{false, false, true}, Case{true, true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.in << c.out << c.err);
    EXPECT_EXIT(
        {
          if (c.in) close(STDIN_FILENO);
          if (c.out) close(STDOUT_FILENO);
          if (c.err) close(STDERR_FILENO);
          OpenClosedStandardDescriptors();
          bool right = true;
          for (int fd : {0, 1, 2}) {
            const bool closed = fd == 0 ? c.in : fd == 1 ? c.out : c.err;
            right = right && fcntl(fd, F_GETFD) != -1 && (!closed || IsDevNull(fd));
          }
          const StandardStreams streams = StandardStreamsAsFound();
          right = right && streams.in == (c.in ? -1 : 0) && streams.out == (c.out ? -1 : 1);
          const int next = open("/dev/null", O_RDONLY);
          right = right && next > 2;
          std::_Exit(right ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// What stands on descriptor 1 is still the same file after the look.
bool OutputKeptAsItWas() {
  struct stat before {};
  struct stat after {};
  fstat(STDOUT_FILENO, &before);
  OpenClosedStandardDescriptors();
  fstat(STDOUT_FILENO, &after);
  const StandardStreams streams = StandardStreamsAsFound();
  return before.st_ino == after.st_ino && before.st_dev == after.st_dev && streams.in == 0 &&
         streams.out == 1;
}

TEST(StandardDescriptors, OpenOnesAreLeftAsTheyAre) {
  EXPECT_EXIT(std::_Exit(OutputKeptAsItWas() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rx11
