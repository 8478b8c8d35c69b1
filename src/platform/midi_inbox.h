#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace rx11 {

// What a MIDI stack's own threads tell the program's thread: the bytes of the messages that
// arrived, in the order they came, and the first failure. A file descriptor (an eventfd) is
// readable while bytes wait or a failure is recorded, so the program's poll wakes for either.
class MidiInbox {
 public:
  // `device` names the connection in the message when no eventfd can be had (exit 69).
  explicit MidiInbox(const std::string& device);
  ~MidiInbox();
  MidiInbox(const MidiInbox&) = delete;
  MidiInbox& operator=(const MidiInbox&) = delete;

  // Any thread.
  void Push(std::span<const uint8_t> message);
  void RecordFailure(const std::string& cause);

  // The program's thread: copies up to `capacity` waiting bytes into `buffer`; 0 when none.
  size_t Take(uint8_t* buffer, size_t capacity);
  std::optional<std::string> Failure() const;

  int Fd() const { return fd_; }

 private:
  void Signal();
  void ClearSignal();

  int fd_;
  mutable std::mutex mutex_;
  std::deque<uint8_t> bytes_;
  std::optional<std::string> failure_;
  bool signalled_ = false;
  std::atomic<bool> failed_ = false;  // failure_ is set: lets Failure() skip the lock  // the eventfd holds a count: PollFd() reads as ready
};

}  // namespace rx11
