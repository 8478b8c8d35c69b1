#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rx11 {

// Bytes from one writer thread that must never wait (a JACK process callback) to one reader
// thread, in order, kCapacity at most: a writer that gets more than kCapacity ahead of the
// reader overwrites the oldest bytes, and the reader skips what was overwritten. Neither side
// takes a lock, allocates or makes a system call; a full ring is never a failure.
//
// Positions count bytes from the start and never wrap (2^64 bytes take centuries even at a
// gigabyte a second); byte p lives in slot p % kCapacity. The writer publishes two positions:
// `claimed_`, the end of the bytes it is about to write, before it writes any of them, and
// `committed_`, the same end once all of them are written. The reader copies bytes below
// `committed_`, then looks at `claimed_` again: a slot the writer has claimed once more since
// (a byte at a position below claimed_ - kCapacity) may have been overwritten while it was
// copied, and that byte is dropped as one of the oldest. The writer's release fence between its
// claim and its stores, and the reader's acquire fence between its loads and its second look,
// make the look reliable: a reader that loaded any byte of a newer lap sees that lap's claim.
class OverwritingRing {
 public:
  static constexpr size_t kCapacity = 64 * 1024;

  // The slots' pages are locked in memory where the system lets them be, so that the writer's
  // real-time thread never waits for a page fault.
  OverwritingRing();
  ~OverwritingRing();
  OverwritingRing(const OverwritingRing&) = delete;
  OverwritingRing& operator=(const OverwritingRing&) = delete;

  // The writer. Of a run longer than the ring only its last kCapacity bytes can be kept.
  void Write(std::span<const uint8_t> bytes);

  // The reader: copies up to `capacity` of the oldest bytes still held into `buffer` and
  // returns how many; 0 when none.
  size_t Read(uint8_t* buffer, size_t capacity);
  // The reader: whether a Read would find nothing.
  bool Empty() const;

 private:
  // The position of the oldest byte that the slots may still hold, given how far the writer
  // has come.
  static uint64_t OldestKept(uint64_t end) { return end > kCapacity ? end - kCapacity : 0; }

  std::array<std::atomic<uint8_t>, kCapacity> slots_{};
  std::atomic<uint64_t> claimed_ = 0;
  std::atomic<uint64_t> committed_ = 0;
  uint64_t read_ = 0;  // the reader's own: the position of the next byte it takes
};

}  // namespace rx11
