#pragma once

#include <algorithm>
#include <array>
#include <csignal>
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
// The commands' statuses beside those (sysexits).
inline constexpr int kDataError = 65;  // a dump, reply or file that is not what it should be
inline constexpr int kNoInput = 66;    // a file to read is missing or unreadable
inline constexpr int kSoftware = 70;   // a fault of the program's own
inline constexpr int kIoError = 74;    // a read or write error
inline constexpr int kTempFail = 75;   // the bank file is in use by another rx11
inline constexpr int kBreak = 255;
}  // namespace exit_status

// The signals whose default action ends a process and that end the program through its waits
// instead (ProgramExit with 128 + the signal), so that a run ends as Ctrl-C ends it: what it
// owes the instrument sent, the devices' modes given back, one line. SIGPIPE and SIGXFSZ are
// ignored; a crash's signals end the program as they would.
inline constexpr std::array kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                              SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// Whether `status` is that of one of kEndingSignals: 128 + its number.
inline bool IsSignalStatus(int status) {
  return std::find(kEndingSignals.begin(), kEndingSignals.end(), status - 128) !=
         kEndingSignals.end();
}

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
