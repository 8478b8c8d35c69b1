/*
 * Runs the dump transfers against a scripted instrument and a simulated clock, so timeouts of
 * seconds pass without real waiting. A request sent by CaptureDump or VerifyDump reaches the
 * on_send hook of the instrument, which sets up a reply; the on_park hook delivers it when the
 * code under test waits and the delay has run out. The tests then compare the bytes sent, the dump
 * returned, or the exit status and message.
 */
#include "commands/io/transfers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "mpu_uart/mpu_uart.h"
#include "support/command_rig.h"
#include "support/exit_of.h"
#include "support/rig.h"

namespace rx11 {
namespace {

using message::Dump;
using testing::ExitOf;
using testing::Hex;
using testing::Rig;
using testing::WholeDump;
using namespace std::chrono_literals;

// Answers each dump request (its last byte, F7, closes it) with `reply`, from the park after
// `delay` of silence.
struct Instrument {
  // The hooks keep a pointer to this object and a reference to the rig, so it has to stay in place
  // and live as long as the rig sends or waits. Declaring it right after the Rig ensures that.
  Instrument(Rig& rig, std::vector<uint8_t> reply, Duration delay = 0ms) : rig(rig) {
    rig.instrument.on_send = [this, &rig, reply, delay](uint8_t byte) {
      // A request has five bytes, as in F0 43 24 7E F7, so an F7 before the fifth byte sent does
      // not count as the end of one.
      if (byte != 0xF7 || rig.instrument.sent.size() < 5) return;
      due = rig.clock.Now() + delay;
      pending = reply;
    };
    rig.waiter.on_park = [this, &rig] {
      if (!pending.empty() && rig.clock.Now() >= due) {
        rig.instrument.Reply(pending);
        // Emptied after delivery, so later waits do not send the same reply again.
        pending.clear();
      }
    };
  }
  Rig& rig;
  std::vector<uint8_t> pending;
  Time due{};
};

TEST(CaptureDump, AsksOnTheChannelAndReturnsTheWholeDump) {
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    Rig rig;
    // The reply comes after 4 s, inside the timeout of 5 s, so a slow answer must still be taken.
    Instrument rx11(rig, WholeDump(kind, 4), 4s);
    NoProgress progress;
    EXPECT_EQ(CaptureDump(rig.pc, kind, 4, 5s, progress), WholeDump(kind, 4));
    // Channels count from 0 here: channel 4 makes the third byte 20 + 4 = 24 in hex. The fourth
    // byte selects the kind of dump.
    const std::string request = kind == Dump::kPatternSong ? "F0 43 24 7E F7" : "F0 43 24 0B F7";
    EXPECT_EQ(Hex(rig.instrument.sent), request);
  }
}

TEST(CaptureDump, GivesUpWhenNoReplyBeginsWithinTheTimeout) {
  Rig rig;
  // The reply would come at 6 s, one second after the capture must have given up.
  Instrument rx11(rig, WholeDump(Dump::kParameter, 0), 6s);
  NoProgress progress;
  const Time start = rig.clock.Now();
  // Channel 2 in the call is shown to the user as 3, since the message counts from 1.
  const ProgramExit e = ExitOf([&] { CaptureDump(rig.pc, Dump::kParameter, 2, 5s, progress); });
  EXPECT_EQ(e.status(), 69);
  EXPECT_EQ(std::string(e.what()),
            "rx11: no reply to the parameter dump request on MIDI device scripted within 5 s: "
            "check both MIDI cables and the RX11's channel (3)");
  // Bounds the simulated time: giving up early fails the first check, and waiting on until the
  // reply is due fails the second.
  EXPECT_GE(rig.clock.Now() - start, 5s);
  EXPECT_LT(rig.clock.Now() - start, 6s);
}

TEST(CaptureDump, AReplyThatPausesLongerThanTheTimeoutIsNotWhole) {
  Rig rig;
  std::vector<uint8_t> dump = WholeDump(Dump::kParameter, 0);
  // Cuts the reply to 100 of 196 bytes with no closing F7. Once a reply has begun, silence gives
  // status 65 instead of the 69 for no reply.
  dump.resize(100);
  Instrument rx11(rig, dump);
  NoProgress progress;
  const ProgramExit e = ExitOf([&] { CaptureDump(rig.pc, Dump::kParameter, 0, 1500ms, progress); });
  EXPECT_EQ(e.status(), 65);
  EXPECT_EQ(std::string(e.what()),
            "rx11: the reply on MIDI device scripted stopped after 100 of 196 bytes (nothing for "
            "1.5 s)");
}

TEST(CaptureDump, AReplyThatIsNotAWholeDumpIsRefused) {
  Rig rig;
  std::vector<uint8_t> dump = WholeDump(Dump::kParameter, 0);
  // The high bit makes this a status byte, which may not stand inside a message, so the frame
  // itself is broken.
  dump[50] = 0x90;
  Instrument rx11(rig, dump);
  NoProgress progress;
  const ProgramExit e = ExitOf([&] { CaptureDump(rig.pc, Dump::kParameter, 0, 1s, progress); });
  EXPECT_EQ(e.status(), 65);
  EXPECT_EQ(std::string(e.what()),
            "rx11: the reply on MIDI device scripted is not a whole parameter dump");
}

// Whether a damaged reply is taken is the command's to say: the capture hands it over.
TEST(CaptureDump, ADamagedReplyIsReturnedAsItCame) {
  Rig rig;
  std::vector<uint8_t> dump = WholeDump(Dump::kParameter, 0);
  // Unlike 90 above, the changed byte is still a data byte. The frame holds and only the checksum
  // is wrong.
  dump[50] ^= 0x01;
  Instrument rx11(rig, dump);
  NoProgress progress;
  EXPECT_EQ(Hex(CaptureDump(rig.pc, Dump::kParameter, 0, 1s, progress)), Hex(dump));
}

// The dump comes back addressed to the instrument's own channel: that byte is not compared.
TEST(VerifyDump, PassesWhenTheRx11ReturnsWhatWasSentOnItsChannel) {
  Rig rig;
  Instrument rx11(rig, WholeDump(Dump::kParameter, 5));
  NoProgress progress;
  EXPECT_NO_THROW(
      VerifyDump(rig.pc, WholeDump(Dump::kParameter, 0), Dump::kParameter, 5, 1s, progress));
  EXPECT_EQ(Hex(rig.instrument.sent), "F0 43 25 0B F7");
  // The whole reply must be taken in, leaving nothing for a later transfer to mistake for its own.
  EXPECT_EQ(rig.instrument.Unread(), 0u);
}

TEST(VerifyDump, NamesTheFirstByteThatDiffers) {
  Rig rig;
  std::vector<uint8_t> changed = WholeDump(Dump::kParameter, 5);
  // Index 9 is reported as byte 10, counting from 1. The second change, at index 20, must not be
  // mentioned.
  changed[9] = 0x12;
  changed[20] = 0x13;
  Instrument rx11(rig, changed);
  NoProgress progress;
  const ProgramExit e = ExitOf([&] {
    VerifyDump(rig.pc, WholeDump(Dump::kParameter, 5), Dump::kParameter, 5, 1s, progress);
  });
  EXPECT_EQ(e.status(), 65);
  EXPECT_EQ(std::string(e.what()),
            "rx11: the RX11 returned a different parameter dump: byte 10 of 196 is 12, not 11");
}

// A damaged dump sent with its checksum ignored comes back the same: the RX11 holds no whole
// dump, which is a difference too.
TEST(VerifyDump, CallsADamagedReplyADifference) {
  Rig rig;
  std::vector<uint8_t> damaged = WholeDump(Dump::kParameter, 5);
  // Raises one data byte from 11 to 12, so the checksum needed falls by one, from 04 to 03. The
  // same bytes are sent and returned, so a plain comparison would find no difference.
  damaged[9] = 0x12;
  Instrument rx11(rig, damaged);
  NoProgress progress;
  const ProgramExit e =
      ExitOf([&] { VerifyDump(rig.pc, damaged, Dump::kParameter, 5, 1s, progress); });
  EXPECT_EQ(e.status(), 65);
  EXPECT_EQ(std::string(e.what()),
            "rx11: the RX11 returned a damaged parameter dump: its checksum is 04, its data need "
            "03");
}

TEST(SendDump, SendsEveryByteAsItIs) {
  Rig rig;
  const std::vector<uint8_t> dump = WholeDump(Dump::kParameter, 9);
  NoProgress progress;
  // The reset must put no MIDI byte on the wire: the bytes received are compared with the dump
  // alone.
  MpuReset(rig.pc);
  SendDump(rig.pc, rig.waiter, dump, progress);
  EXPECT_EQ(rig.instrument.sent, dump);
}

TEST(ProgressLine, RewritesTheLineAtMostTenTimesASecondAndOnceAtTheEnd) {
  testing::FakeClock clock;
  std::ostringstream out;
  ProgressLine line(out, clock);
  // One byte per millisecond: the line is written at 0 ms with 1, at 100 ms with 101, and so on to
  // 900 ms with 901. That makes ten writes, and Ended adds the final 1000, hence eleven carriage
  // returns.
  for (size_t k = 1; k <= 1000; ++k) {
    line.Moved(k, 1000);
    clock.Advance(1ms);
  }
  line.Ended();
  const std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 11);
  EXPECT_TRUE(text.starts_with("\r1 of 1000 bytes\r101 of 1000 bytes")) << text;
  EXPECT_TRUE(text.ends_with("\r1000 of 1000 bytes\n")) << text;
}

TEST(ProgressLine, AnEndedTransferThatShowedNothingLeavesNoLine) {
  testing::FakeClock clock;
  std::ostringstream out;
  ProgressLine line(out, clock);
  line.Ended();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace rx11
