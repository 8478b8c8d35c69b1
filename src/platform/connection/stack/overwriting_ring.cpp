/*
 * Passes bytes between the two threads by positions that only grow: a write claims its range,
 * stores the bytes and then commits, while a read copies first and works out afterwards how much
 * of its copy the writer may have overtaken.
 */
#include "platform/connection/stack/overwriting_ring.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace rx11 {

OverwritingRing::OverwritingRing() {
  mlock(slots_.data(), sizeof slots_);
}

OverwritingRing::~OverwritingRing() {
  munlock(slots_.data(), sizeof slots_);
}

void OverwritingRing::Write(std::span<const uint8_t> bytes) {
  // The dropped bytes never get positions: a run of 70,000 moves the end on by 65,536, so no slot
  // is stored twice in one call.
  if (bytes.size() > kCapacity) bytes = bytes.last(kCapacity);
  const uint64_t start = committed_.load(std::memory_order_relaxed);
  const uint64_t end = start + bytes.size();
  claimed_.store(end, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  for (size_t i = 0; i < bytes.size(); ++i) {
    slots_[(start + i) % kCapacity].store(bytes[i], std::memory_order_relaxed);
  }
  committed_.store(end, std::memory_order_release);
}

// A copy that the writer overtook entirely has taken nothing; the reader then looks again from
// where the writer has got to, so that 0 always means that nothing waits.
size_t OverwritingRing::Read(uint8_t* buffer, size_t capacity) {
  for (;;) {
    const uint64_t end = committed_.load(std::memory_order_acquire);
    const uint64_t start = std::max(read_, OldestKept(end));
    const size_t count = static_cast<size_t>(std::min<uint64_t>(capacity, end - start));
    for (size_t i = 0; i < count; ++i) {
      buffer[i] = slots_[(start + i) % kCapacity].load(std::memory_order_relaxed);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    // With start 0, count 100 and a claim that has reached 65,566, the oldest byte kept is 30: the
    // first 30 copied are dropped and 70 are returned.
    const uint64_t sure = std::max(start, OldestKept(claimed_.load(std::memory_order_relaxed)));
    read_ = start + count;
    // Without the test of count, an empty ring or a capacity of 0 would loop forever, since sure
    // is then never below read_.
    if (count > 0 && sure >= read_) continue;
    const size_t lost = static_cast<size_t>(std::min<uint64_t>(count, sure - start));
    std::memmove(buffer, buffer + lost, count - lost);
    return count - lost;
  }
}

bool OverwritingRing::Empty() const {
  return read_ == committed_.load(std::memory_order_acquire);
}

}  // namespace rx11
