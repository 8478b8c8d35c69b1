#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace rx11 {

// Exit statuses of the program's own (the run-time errors of the bank file use their error
// number, Ctrl-C 255, a signal 128 + its number).
namespace exit_status {
inline constexpr int kOk = 0;
inline constexpr int kNoTerminal = 1;
inline constexpr int kUsage = 64;
inline constexpr int kMidiUnavailable = 69;
inline constexpr int kCannotCreate = 73;
inline constexpr int kMidiFailed = 74;
inline constexpr int kBreak = 255;
}  // namespace exit_status

// The one way the program ends early: thrown where the cause is found, caught in main, which
// restores the terminal, prints `message` (when not empty) as one line on standard error, then
// `hint` (when not empty), what the user can do about it, as another, and exits with `status`.
class ProgramExit : public std::runtime_error {
 public:
  ProgramExit(int status, const std::string& message, std::string hint = {})
      : std::runtime_error(message), status_(status), hint_(std::move(hint)) {}
  int status() const { return status_; }
  const std::string& hint() const { return hint_; }

 private:
  int status_;
  std::string hint_;
};

[[noreturn]] inline void Fail(int status, const std::string& message, std::string hint = {}) {
  throw ProgramExit(status, message, std::move(hint));
}

}  // namespace rx11
