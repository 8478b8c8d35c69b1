#include "platform/host/signals.h"

#include <pthread.h>

#include <initializer_list>

namespace rx11 {

namespace {

// Shared with the signal handlers, which is why they live at namespace scope.
volatile sig_atomic_t interrupt_flag = 0;
volatile sig_atomic_t resize_flag = 0;
volatile sig_atomic_t input_flag = 0;
volatile sig_atomic_t termination_signal = 0;
sigset_t wait_mask;

void OnInterrupt(int) {
  interrupt_flag = 1;
}
void OnResize(int) {
  resize_flag = 1;
}
void OnInput(int) {
  input_flag = 1;
}
void OnTermination(int signal) {
  termination_signal = signal;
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

}  // namespace

void InstallSignalHandlers() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGIO}) sigaddset(&blocked, signal);
  pthread_sigmask(SIG_BLOCK, &blocked, &wait_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGIO}) sigdelset(&wait_mask, signal);
  Handle(SIGINT, OnInterrupt);
  Handle(SIGTERM, OnTermination);
  Handle(SIGHUP, OnTermination);
  Handle(SIGWINCH, OnResize);
  Handle(SIGIO, OnInput);
}

void AcceptInputSignal() {
  sigset_t input;
  sigemptyset(&input);
  sigaddset(&input, SIGIO);
  pthread_sigmask(SIG_UNBLOCK, &input, nullptr);
}

const sigset_t* WaitMask() {
  return &wait_mask;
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
void NoteInputSignal() {
  input_flag = 1;
}

}  // namespace rx11
