#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace rx11::testing {

// A pseudo terminal pair left in the cooked mode a fresh one has: the device side opened by
// path, the far side held by the test.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& path() const { return path_; }
  int slave() const { return slave_; }
  void CloseMaster();

  void Write(const std::vector<uint8_t>& bytes);
  // Reads from the far side until `count` bytes came or nothing more comes for `quiet_ms`.
  std::vector<uint8_t> Read(size_t count, int quiet_ms = 5000);

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// Fills the device from a descriptor of the test's own, so that the next byte sent waits for
// room; the bytes written are appended to `sent`.
void FillUp(const PtyPair& pty, std::vector<uint8_t>& sent);

// Interrupts the thread that makes it with a signal every 50 ms while it lives, as keys (SIGIO)
// and resizes do; the signal's handler does nothing.
class Interruptions {
 public:
  Interruptions();
  ~Interruptions();
  Interruptions(const Interruptions&) = delete;
  Interruptions& operator=(const Interruptions&) = delete;

  int sent() const { return sent_; }

 private:
  pthread_t target_;
  struct sigaction saved_ {};
  std::atomic<bool> stop_ = false;
  std::atomic<int> sent_ = 0;
  std::thread thread_;
};

}  // namespace rx11::testing
