#include "platform/midi_inbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/midi_connection.h"

namespace rx11 {

MidiInbox::MidiInbox(const std::string& device) : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0) {
    MidiUnavailable(device, std::strerror(errno));
  }
}

MidiInbox::~MidiInbox() {
  close(fd_);
}

void MidiInbox::Push(std::span<const uint8_t> message) {
  if (message.empty()) return;
  std::lock_guard lock(mutex_);
  bytes_.insert(bytes_.end(), message.begin(), message.end());
  Signal();
}

void MidiInbox::RecordFailure(const std::string& cause) {
  std::lock_guard lock(mutex_);
  if (!failure_) failure_ = cause;
  failed_ = true;
  Signal();
}

// The signal is cleared under the lock only once nothing is left to report, so a Push from
// another thread can never be left without a wake-up.
size_t MidiInbox::Take(uint8_t* buffer, size_t capacity) {
  std::lock_guard lock(mutex_);
  const size_t n = std::min(capacity, bytes_.size());
  std::copy_n(bytes_.begin(), n, buffer);
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
  if (bytes_.empty() && !failure_) ClearSignal();
  return n;
}

// Asked at every status read of the interface, so the usual answer takes no lock.
std::optional<std::string> MidiInbox::Failure() const {
  if (!failed_) return std::nullopt;
  std::lock_guard lock(mutex_);
  return failure_;
}

// Called under the lock. `signalled_` keeps the eventfd's state, so that the program's polls
// of an empty inbox, one per status read of the interface, make no system call.
void MidiInbox::Signal() {
  if (signalled_) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
  signalled_ = true;
}

void MidiInbox::ClearSignal() {
  if (!signalled_) return;
  uint64_t count;
  [[maybe_unused]] const ssize_t n = read(fd_, &count, sizeof count);
  signalled_ = false;
}

}  // namespace rx11
