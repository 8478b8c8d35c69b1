#include "platform/connection/stack/midi_inbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/connection/midi_connection.h"

namespace rx11 {

MidiInbox::MidiInbox(const std::string& device) : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0) MidiUnavailable(device, std::strerror(errno));
}

MidiInbox::~MidiInbox() {
  close(fd_);
}

// A message longer than the room keeps its end, as the ring does.
void MidiInbox::Push(std::span<const uint8_t> message) {
  if (message.empty()) return;
  if (message.size() > kRoom) message = message.last(kRoom);
  std::lock_guard lock(mutex_);
  const size_t held = bytes_.size() + message.size();
  if (held > kRoom) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(held - kRoom));
  }
  bytes_.insert(bytes_.end(), message.begin(), message.end());
  Signal();
}

void MidiInbox::RecordFailure(const std::string& cause) {
  std::lock_guard lock(mutex_);
  if (!failure_) failure_ = cause;
  failed_ = true;
  Signal();
}

void MidiInbox::PushRealTime(std::span<const uint8_t> message) {
  ring_.Write(message);
  Signal();
}

void MidiInbox::RaiseAlarm() {
  alarmed_ = true;
  Signal();
}

// The signal is cleared only once nothing is left to report: under the lock for Push and
// RecordFailure, and with a second look at the ring for the real-time lane.
size_t MidiInbox::Take(uint8_t* buffer, size_t capacity) {
  size_t n = ring_.Read(buffer, capacity);
  std::lock_guard lock(mutex_);
  const size_t more = std::min(capacity - n, bytes_.size());
  std::copy_n(bytes_.begin(), more, buffer + n);
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(more));
  n += more;
  if (bytes_.empty() && !failure_ && !RealTimeWaiting()) Settle();
  return n;
}

// Asked at every status read of the interface, so the usual answer takes no lock.
std::optional<std::string> MidiInbox::Failure() const {
  if (!failed_) return std::nullopt;
  std::lock_guard lock(mutex_);
  return failure_;
}

// `signal_` keeps the eventfd's state, so that the program's polls of an empty inbox, one per
// status read of the interface, make no system call. The fence pairs with the one in Settle:
// either Settle sees what was pushed before this call, or this call sees the state idle and
// writes.
void MidiInbox::Signal() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  SignalState idle = kIdle;
  if (!signal_.compare_exchange_strong(idle, kRaising)) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
  signal_ = kRaised;
}

// While a write is under way (kRaising) the descriptor is left alone: it turns readable, and
// the Take after the next poll settles it.
void MidiInbox::Settle() {
  if (signal_ != kRaised) return;
  uint64_t count;
  [[maybe_unused]] const ssize_t n = read(fd_, &count, sizeof count);
  signal_ = kIdle;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (RealTimeWaiting()) Signal();
}

bool MidiInbox::RealTimeWaiting() const {
  return alarmed_ || !ring_.Empty();
}

}  // namespace rx11
