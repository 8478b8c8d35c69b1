/*
 * Makes two pipes and owns their four descriptors, with -1 standing for one that is not open.
 */
#include "support/standard_pipes.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace rx11::testing {

StandardPipes::StandardPipes() {
  if (::pipe2(in_, O_CLOEXEC) != 0 || ::pipe2(out_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make the standard pipes");
  }
  ::fcntl(out_[0], F_SETFL, O_NONBLOCK);
}

StandardPipes::~StandardPipes() {
  for (int fd : {in_[0], in_[1], out_[0], out_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void StandardPipes::Feed(const std::vector<uint8_t>& bytes, bool end) {
  if (::write(in_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("the standard input pipe took less than fed");
  }
  if (!end) return;
  ::close(in_[1]);
  // Keeps the destructor from closing a number that may by then belong to another file.
  in_[1] = -1;
}

void StandardPipes::EndOutput() {
  ::close(out_[1]);
  out_[1] = -1;
}

// Drains the pipe, so a second call returns only newer bytes.
std::vector<uint8_t> StandardPipes::Output() const {
  std::vector<uint8_t> bytes;
  uint8_t piece[4096];
  // An empty pipe gives -1 while a writer is open and 0 after; both stop the loop.
  for (ssize_t n; (n = ::read(out_[0], piece, sizeof piece)) > 0;) {
    bytes.insert(bytes.end(), piece, piece + n);
  }
  return bytes;
}

}  // namespace rx11::testing
