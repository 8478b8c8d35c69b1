/*
 * Checks that each blank in a drum's shown name is written as a dash.
 */
#include "rx11/drums.h"

#include <gtest/gtest.h>

namespace rx11 {
namespace {

TEST(WrittenName, EveryBlankIsADashAndTheRestAsShown) {
  EXPECT_EQ(WrittenName("HH CLOSED"), "HH-CLOSED");
  EXPECT_EQ(WrittenName("HI TUNE 2"), "HI-TUNE-2");
  EXPECT_EQ(WrittenName("BD1"), "BD1");
}

}  // namespace
}  // namespace rx11
