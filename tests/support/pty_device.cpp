/*
 * Gives tests a pseudo terminal to act as the device, a way to fill its buffer, and a thread that
 * keeps interrupting system calls.
 */
#include "support/pty_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace rx11::testing {
namespace {

bool Readable(int fd, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  // A hangup also makes poll return 1; Read then stops on the failed or empty read.
  return poll(&p, 1, wait_ms) == 1;
}

}  // namespace

PtyPair::PtyPair() {
  char name[256];
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) std::perror("openpty");
  path_ = name;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  CloseMaster();
  close(slave_);
}

void PtyPair::CloseMaster() {
  if (master_ >= 0) close(master_);
  // Lets the destructor call this again without closing a reused descriptor.
  master_ = -1;
}

void PtyPair::Write(const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::vector<uint8_t> PtyPair::Read(size_t count, int quiet_ms) {
  std::vector<uint8_t> got;
  uint8_t chunk[4096];
  while (got.size() < count && Readable(master_, quiet_ms)) {
    const ssize_t n = read(master_, chunk, std::min(sizeof chunk, count - got.size()));
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
  }
  return got;
}

void FillUp(const PtyPair& pty, std::vector<uint8_t>& sent) {
  const int fd = open(pty.path().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  ASSERT_GE(fd, 0);
  for (;;) {
    // A running pattern modulo 256, so lost or reordered bytes show: index 52 gives 260, stored as
    // 4.
    const uint8_t byte = static_cast<uint8_t>(sent.size() * 5);
    // The descriptor is non-blocking, so a full buffer ends the loop.
    if (write(fd, &byte, 1) != 1) break;
    sent.push_back(byte);
  }
  close(fd);
}

Interruptions::Interruptions() : target_(pthread_self()) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  // No SA_RESTART is set, so blocking calls can return EINTR.
  sigaction(SIGUSR1, &action, &saved_);
  thread_ = std::thread([this] {
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pthread_kill(target_, SIGUSR1);
      ++sent_;
    }
  });
}

Interruptions::~Interruptions() {
  stop_ = true;
  // Join before restoring the handler, or a late SIGUSR1 could meet the default action and end the
  // process.
  thread_.join();
  sigaction(SIGUSR1, &saved_, nullptr);
}

}  // namespace rx11::testing
