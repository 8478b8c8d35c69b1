#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/connection/stack/overwriting_ring.h"

namespace rx11 {

// What a MIDI stack's own threads tell the program's thread: the bytes of the messages that
// arrived, in the order they came, and the first failure. A file descriptor (an eventfd) is
// readable while bytes wait or a failure is recorded, so the program's poll wakes for either.
// A real-time thread (a JACK process callback) has a lane of its own that takes no lock and
// allocates nothing, an OverwritingRing. Each lane holds kRoom bytes at most: nobody reads MIDI
// IN while the program sits at a menu, and what an instrument or a clock sends meanwhile must
// neither grow the program nor end it, so the oldest bytes make way for new ones, as a real
// interface drops what nobody reads.
class MidiInbox {
 public:
  // Far more than the longest run an instrument sends at once (a dump of 8,210 bytes), so that
  // while the program reads nothing is lost.
  static constexpr size_t kRoom = OverwritingRing::kCapacity;

  // `device` names the connection in the message when no eventfd can be had (exit 69).
  explicit MidiInbox(const std::string& device);
  ~MidiInbox();
  MidiInbox(const MidiInbox&) = delete;
  MidiInbox& operator=(const MidiInbox&) = delete;

  // Any thread.
  void Push(std::span<const uint8_t> message);
  void RecordFailure(const std::string& cause);

  // One real-time thread at a time: no lock, no allocation, and at most one write(2) to the
  // eventfd until the program's thread has taken what waits. RaiseAlarm keeps the eventfd
  // readable for good: the caller has a failure of its own for the program's thread to find.
  void PushRealTime(std::span<const uint8_t> message);
  void RaiseAlarm();

  // The program's thread: copies up to `capacity` waiting bytes into `buffer`; 0 when none.
  size_t Take(uint8_t* buffer, size_t capacity);
  std::optional<std::string> Failure() const;

  int Fd() const { return fd_; }

 private:
  // The eventfd's state. kRaising: a write(2) is under way, so the descriptor is about to
  // turn readable and the next poll wakes.
  enum SignalState : uint8_t { kIdle, kRaising, kRaised };

  void Signal();
  void Settle();
  bool RealTimeWaiting() const;

  int fd_;
  OverwritingRing ring_;
  mutable std::mutex mutex_;
  std::deque<uint8_t> bytes_;
  std::optional<std::string> failure_;
  std::atomic<SignalState> signal_ = kIdle;
  std::atomic<bool> failed_ = false;  // failure_ is set: lets Failure() skip the lock
  std::atomic<bool> alarmed_ = false;
};

}  // namespace rx11
