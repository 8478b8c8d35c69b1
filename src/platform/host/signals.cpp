#include "platform/host/signals.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/program_exit.h"

namespace rx11 {

namespace {

// The signals that end the program, then those it only notes.
constexpr std::array<int, kEndingSignals.size() + 2> kHandled = [] {
  std::array<int, kEndingSignals.size() + 2> all{};
  std::copy(kEndingSignals.begin(), kEndingSignals.end(), all.begin());
  all[kEndingSignals.size()] = SIGWINCH;
  all[kEndingSignals.size() + 1] = SIGIO;
  return all;
}();

// Shared with the signal handlers, which is why they live at namespace scope.
volatile sig_atomic_t interrupt_flag = 0;
volatile sig_atomic_t resize_flag = 0;
volatile sig_atomic_t input_flag = 0;
volatile sig_atomic_t termination_signal = 0;
int wake_fd = -1;

// write(2) is async-signal-safe; errno is put back for the code the signal interrupted.
void Wake() {
  const int saved = errno;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_fd, &one, sizeof one);
  errno = saved;
}

void OnInterrupt(int) {
  interrupt_flag = 1;
  Wake();
}
void OnResize(int) {
  resize_flag = 1;
  Wake();
}
void OnInput(int) {
  input_flag = 1;
  Wake();
}
void OnTermination(int signal) {
  termination_signal = signal;
  Wake();
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

bool Take(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kHandled) sigaddset(&set, signal);
  return set;
}

}  // namespace

// Without the wake-up descriptor a handler has nothing to write to; the program then still
// sees every flag, only a sleep begun just after a signal lasts until its own end. A write to a
// pipe whose reader is gone (a MIDI log on a FIFO) fails with EPIPE instead of killing the
// program with its terminal left raw.
void InstallSignalHandlers() {
  const sigset_t handled = HandledSet();
  pthread_sigmask(SIG_BLOCK, &handled, nullptr);
  if (wake_fd < 0) wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  for (int signal : kEndingSignals) Handle(signal, signal == SIGINT ? OnInterrupt : OnTermination);
  Handle(SIGWINCH, OnResize);
  Handle(SIGIO, OnInput);
  signal(SIGPIPE, SIG_IGN);
}

void IgnoreFileSizeLimitSignal() {
  signal(SIGXFSZ, SIG_IGN);
}

void AcceptSignals() {
  const sigset_t handled = HandledSet();
  pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
}

SignalsLetThrough::SignalsLetThrough() {
  const sigset_t handled = HandledSet();
  pthread_sigmask(SIG_UNBLOCK, &handled, &saved_);
}

SignalsLetThrough::~SignalsLetThrough() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

int SignalWakeFd() {
  return wake_fd;
}

void ClearSignalWake() {
  uint64_t count;
  [[maybe_unused]] const ssize_t n = read(wake_fd, &count, sizeof count);
}

bool TakeInterruptSignal() {
  return Take(interrupt_flag);
}
bool TakeResizeSignal() {
  return Take(resize_flag);
}
bool TakeInputSignal() {
  return Take(input_flag);
}
int TerminationSignal() {
  return termination_signal;
}
void EndIfTerminated() {
  if (const int signal = termination_signal) Fail(128 + signal, "");
}

void EndIfSignalled() {
  EndIfTerminated();
  if (TakeInterruptSignal()) Fail(128 + SIGINT, "");
}
void NoteInputSignal() {
  input_flag = 1;
}

}  // namespace rx11
