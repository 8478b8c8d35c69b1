/*
 * Runs the whole program through RunRx11 on a simulated machine, with every key up to the closing
 * Q typed ahead. The tests then look at what the run leaves behind: the mode of the MIDI
 * interface, the bytes the instrument got and the state of the screen.
 */
#include "rx11/program.h"

#include <gtest/gtest.h>

#include <string>

#include "support/rig.h"

namespace rx11 {
namespace {

using testing::Hex;
using testing::Rig;

TEST(RunRx11, PutsTheInterfaceInUartModeBeforeTheMenuSendsAnything) {
  for (const bool ack_in_uart : {false, true}) {
    for (const bool empty_read_ack : {false, true}) {
      SCOPED_TRACE(std::to_string(ack_in_uart) + std::to_string(empty_read_ack));
      Rig r(Mpu401::Variant{ack_in_uart, empty_read_ack});
      r.keyboard.Type("4Q");
      EXPECT_EQ(RunRx11(r.pc, 0), 0);
      EXPECT_EQ(r.mpu.mode(), Mpu401::Mode::kUart);
      EXPECT_EQ(Hex(r.instrument.sent), "F8");
    }
  }
}

TEST(RunRx11, RunsTheMenuOnTheGivenChannel) {
  Rig r;
  r.keyboard.Type("8Q");
  EXPECT_EQ(RunRx11(r.pc, 4), 0);
  // The given channel is added into the third byte: 0x10 + 4 = 0x14.
  EXPECT_EQ(Hex(r.instrument.sent), "F0 43 14 03 7E 00 F7");
}

TEST(RunRx11, ClearsTheWholeScreenWhiteOnBlackAfterQ) {
  Rig r;
  r.keyboard.Type(
      "3q"
      "q");
  EXPECT_EQ(RunRx11(r.pc, 0), 0);
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(r.screen.RowText(row), std::string(80, ' '));
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(r.screen.At(column, row).attr, 0x0F);
  }
  EXPECT_EQ(r.screen.WindowTop(), 1);
  EXPECT_EQ(r.screen.WindowBottom(), 25);
  EXPECT_EQ(r.screen.CursorX(), 1);
  EXPECT_EQ(r.screen.CursorY(), 1);
}

}  // namespace
}  // namespace rx11
