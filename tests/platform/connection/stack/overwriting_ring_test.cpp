#include "platform/connection/stack/overwriting_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace rx11 {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kCapacity = 64 * 1024;

Bytes ReadAll(OverwritingRing& ring, size_t chunk) {
  Bytes all;
  Bytes buffer(chunk);
  while (size_t n = ring.Read(buffer.data(), buffer.size())) {
    all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return all;
}

Bytes Counting(size_t count, size_t from = 0) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((from + i) % 251);
  return bytes;
}

TEST(OverwritingRing, GivesWhatWasWrittenInOrderInAnyPieces) {
  auto ring = std::make_unique<OverwritingRing>();
  EXPECT_TRUE(ring->Empty());
  ring->Write(Counting(10));
  ring->Write(Counting(5, 10));
  EXPECT_FALSE(ring->Empty());
  EXPECT_EQ(ReadAll(*ring, 4), Counting(15));
  EXPECT_TRUE(ring->Empty());
  ring->Write(Counting(3, 15));
  EXPECT_EQ(ReadAll(*ring, 100), Counting(3, 15));
}

// The reader falls behind by more than the ring holds, in runs of every size up to longer
// than the ring: what it then finds is the newest kCapacity bytes, in order.
TEST(OverwritingRing, AWriterThatGetsTooFarAheadOverwritesTheOldestBytes) {
  for (size_t run : {size_t{1}, size_t{1000}, kCapacity - 1, kCapacity, kCapacity + 7}) {
    SCOPED_TRACE(run);
    auto ring = std::make_unique<OverwritingRing>();
    ring->Write(Counting(100));
    Bytes first(40);
    ASSERT_EQ(ring->Read(first.data(), first.size()), 40u);
    size_t written = 100;
    while (written < 3 * kCapacity) {
      ring->Write(Counting(run, written));
      written += run;
    }
    EXPECT_EQ(ReadAll(*ring, 4096), Counting(kCapacity, written - kCapacity));
    ring->Write(Counting(2, written));
    EXPECT_EQ(ReadAll(*ring, 4096), Counting(2, written));
  }
}

// The writer runs flat out while the reader keeps falling behind, so that slots are overwritten
// while the reader copies them. The stream is 8-byte words, each holding its own number, written
// and read in whole words: every word read must be whole and the right one (a word put together
// from two laps is neither), those of one read consecutive, and the last word never lost.
TEST(OverwritingRing, AReaderOvertakenWhileItCopiesGetsOnlyWholeBytesInOrder) {
  constexpr uint64_t kWords = 1 << 20;
  auto ring = std::make_unique<OverwritingRing>();
  std::atomic<bool> written = false;
  std::jthread writer([&ring, &written] {
    for (uint64_t word = 0; word < kWords; word += 2) {
      const uint64_t pair[2] = {word, word + 1};
      uint8_t bytes[sizeof pair];
      std::memcpy(bytes, pair, sizeof pair);
      ring->Write(bytes);
    }
    written = true;
  });
  uint64_t last = 0;
  uint64_t words = 0;
  uint8_t buffer[4096];
  for (int reads = 1;; ++reads) {
    const bool finished = written;
    const size_t n = ring->Read(buffer, sizeof buffer);
    ASSERT_EQ(n % 8, 0u);
    for (size_t i = 0; i < n; i += 8) {
      uint64_t word;
      std::memcpy(&word, buffer + i, sizeof word);
      ASSERT_LT(word, kWords);
      if (i > 0) {
        ASSERT_EQ(word, last + 1) << "within one read";
      } else if (words > 0) {
        ASSERT_GT(word, last) << "from one read to the next";
      }
      last = word;
      ++words;
    }
    if (finished && n == 0) break;
    if (reads % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(last, kWords - 1);
  EXPECT_LT(words, kWords) << "the reader was never overtaken: the test proves nothing";
  EXPECT_TRUE(ring->Empty());
}

}  // namespace
}  // namespace rx11
