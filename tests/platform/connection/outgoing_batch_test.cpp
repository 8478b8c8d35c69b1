#include "platform/connection/outgoing_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"

namespace rx11 {
namespace {

using testing::Hex;

// A step of a case: a byte added (0-255), or kTake - n: the first n held bytes handed over.
constexpr int kTake = -1000;

std::vector<uint8_t> Held(const OutgoingBatch& batch) {
  return {batch.Held().begin(), batch.Held().end()};
}

TEST(OutgoingBatch, OnlyTheDataBytesOfASystemExclusiveMessageWait) {
  const struct {
    const char* what;
    std::vector<int> steps;
    bool due;
    const char* held;
  } cases[] = {
      {"the start and data of a message wait", {0xF0, 0x43, 0x00}, false, "F0 43 00"},
      {"its end makes them due", {0xF0, 0x43, 0xF7}, true, "F0 43 F7"},
      {"another status byte ends it", {0xF0, 0x43, 0x90}, true, "F0 43 90"},
      {"a real-time byte goes at once", {0xF0, 0x43, 0xF8}, true, "F0 43 F8"},
      {"and the message goes on after it", {0xF0, 0x43, 0xF8, kTake - 3, 0x01}, false, "01"},
      {"a data byte outside a message goes at once", {0x01}, true, "01"},
      {"a channel message goes byte by byte", {0x90}, true, "90"},
      {"data after the message's end goes at once", {0xF0, 0xF7, kTake - 2, 0x01}, true, "01"},
      {"a message goes on waiting after a full batch went",
       {0xF0, 0x01, kTake - 2, 0x02, 0x03},
       false,
       "02 03"},
      {"an end handed over in part stays due", {0xF0, 0x01, 0xF7, kTake - 1}, true, "01 F7"},
      {"all of it handed over leaves nothing due", {0xF0, 0x01, 0xF7, kTake - 3}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OutgoingBatch batch;
    for (int step : c.steps) {
      if (step <= kTake) {
        batch.Taken(static_cast<size_t>(kTake - step));
      } else {
        ASSERT_FALSE(batch.Due());
        batch.Add(static_cast<uint8_t>(step));
      }
    }
    EXPECT_EQ(batch.Due(), c.due);
    EXPECT_EQ(Hex(Held(batch)), c.held);
  }
}

// A dump's data bytes go in batches of kCapacity: the batch is due once full, and a batch
// handed over in part takes bytes again.
TEST(OutgoingBatch, AFullBatchIsDueAndOneTakenInPartHasRoomAgain) {
  OutgoingBatch batch;
  batch.Add(0xF0);
  while (!batch.Due()) batch.Add(0x55);
  EXPECT_EQ(batch.Held().size(), OutgoingBatch::kCapacity);
  batch.Taken(5);
  EXPECT_FALSE(batch.Due());
  EXPECT_EQ(batch.Held().size(), OutgoingBatch::kCapacity - 5);
  EXPECT_EQ(batch.Held().front(), 0x55);
}

}  // namespace
}  // namespace rx11
