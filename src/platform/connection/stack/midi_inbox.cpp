#include "platform/connection/stack/midi_inbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/connection/midi_connection.h"

namespace rx11 {

MidiInbox::MidiInbox(const std::string& device)
    : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      ring_(jack_ringbuffer_create(kRealTimeRoom + 1)) {
  if (fd_ < 0) {
    const int error = errno;
    if (ring_) jack_ringbuffer_free(ring_);
    MidiUnavailable(device, std::strerror(error));
  }
  if (!ring_) {
    close(fd_);
    MidiUnavailable(device, std::strerror(ENOMEM));
  }
  // Locked pages keep the real-time thread from faulting on its first bytes; a ring that
  // cannot be locked still works.
  jack_ringbuffer_mlock(ring_);
}

MidiInbox::~MidiInbox() {
  jack_ringbuffer_free(ring_);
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

bool MidiInbox::PushRealTime(std::span<const uint8_t> message) {
  if (jack_ringbuffer_write_space(ring_) < message.size()) return false;
  jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(message.data()), message.size());
  Signal();
  return true;
}

void MidiInbox::RaiseAlarm() {
  alarmed_ = true;
  Signal();
}

// The signal is cleared only once nothing is left to report: under the lock for Push and
// RecordFailure, and with a second look at the ring for the real-time lane.
size_t MidiInbox::Take(uint8_t* buffer, size_t capacity) {
  size_t n = jack_ringbuffer_read(ring_, reinterpret_cast<char*>(buffer), capacity);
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
  return alarmed_ || jack_ringbuffer_read_space(ring_) > 0;
}

}  // namespace rx11
