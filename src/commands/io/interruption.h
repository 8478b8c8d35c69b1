#pragma once

#include <cstddef>
#include <string>

#include "commands/io/progress.h"
#include "platform/program_exit.h"

namespace rx11 {

// Passes a transfer's progress on and keeps how far it got.
class CountedProgress final : public Progress {
 public:
  explicit CountedProgress(Progress& inner) : inner_(inner) {}
  void Moved(size_t done, size_t total) override {
    done_ = done;
    inner_.Moved(done, total);
  }
  void Ended() override { inner_.Ended(); }
  void Waiting(const std::string& line) override { inner_.Waiting(line); }
  size_t done() const { return done_; }

 private:
  Progress& inner_;
  size_t done_ = 0;
};

// Ends the program as the signal `e` asks, once the progress line is ended, with one line
// saying how far the transfer of `total` bytes got and what is as it was ("rx11: interrupted
// after 2820 of 8210 bytes; bank 4 is as it was").
[[noreturn]] void Interrupted(const ProgramExit& e, CountedProgress& progress, size_t total,
                              const std::string& unchanged);

// Runs `transfer` with a progress of its own; a signal that ends it ends the program with the
// line of Interrupted.
template <typename Transfer>
auto Interruptible(Progress& progress, size_t total, const std::string& unchanged,
                   Transfer transfer) {
  CountedProgress counted(progress);
  try {
    return transfer(counted);
  } catch (const ProgramExit& e) {
    if (!IsSignalStatus(e.status())) throw;
    Interrupted(e, counted, total, unchanged);
  }
}

}  // namespace rx11
