#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/file_system.h"

namespace rx11::testing {

// Standard input and standard output for a file system under test: a pipe each, whose far ends
// the test holds. Input is fed before a run (no more than a pipe holds, 64 KiB) and ended
// there, unless the test keeps it open to stay silent; output is taken after the run.
class StandardPipes {
 public:
  StandardPipes();
  ~StandardPipes();
  StandardPipes(const StandardPipes&) = delete;
  StandardPipes& operator=(const StandardPipes&) = delete;

  StandardStreams Streams() const { return {in_[0], out_[1]}; }
  void Feed(const std::vector<uint8_t>& bytes, bool end = true);
  // The bytes written on standard output that wait in its pipe.
  std::vector<uint8_t> Output() const;
  // The descriptor the test writes standard input with, and the one it reads standard output
  // with (non-blocking).
  int input_writer() const { return in_[1]; }
  int output_reader() const { return out_[0]; }
  // Closes the program's end of standard output, so that its reader sees the end.
  void EndOutput();

 private:
  int in_[2] = {-1, -1};
  int out_[2] = {-1, -1};
};

}  // namespace rx11::testing
