/*
 * Runs the probe command against a simulated RX11 and checks which channels are asked, in what
 * order and when, and what is reported. OneChannelRx11 hooks itself into the CommandRig: a request
 * going out sets the time the reply is due, the waiter learns that time, and the receive hook
 * delivers the bytes once the clock is there. Channels count from 0 in the code and in the bytes
 * but from 1 in the messages, so channel 4 is reported as 5.
 */
#include "commands/watch/probe_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "support/command_rig.h"

namespace rx11 {
namespace {

using message::Dump;
using testing::Bytes;
using testing::CommandRig;
using testing::Hex;
using testing::Invoke;
using testing::WholeDump;
using namespace std::chrono_literals;

// An RX11 set to one system-exclusive channel: it answers a parameter dump request on that
// channel alone, `delay` after the request, with `reply` (its dump on that channel unless
// given), after `chatter` (what else it sends, notes from its pads). Keeps the channel of
// every request it heard, and when.
struct OneChannelRx11 {
  // The hooks keep `this` and the rig by reference, so both must stay in place until the run is
  // over.
  OneChannelRx11(CommandRig& r, uint8_t channel, Duration delay) : r(r) {
    reply = WholeDump(Dump::kParameter, channel, 0x21);
    r.rig.instrument.on_send = [this, &r, channel, delay](uint8_t byte) {
      // F7 ends a request, so the five bytes up to it are compared with F0 43 2n 0B F7, where n is
      // the channel: F0 43 24 0B F7 asks channel 4. At least five bytes must have been sent by
      // then.
      if (byte != 0xF7) return;
      const std::vector<uint8_t>& sent = r.rig.instrument.sent;
      const std::vector<uint8_t> last(sent.end() - 5, sent.end());
      if (last[0] != 0xF0 || last[1] != 0x43 || (last[2] & 0xF0) != 0x20 || last[3] != 0x0B) {
        return;
      }
      asked.push_back(last[2] & 0x0F);
      asked_at.push_back(r.rig.clock.Now());
      // Requests to other channels are recorded but leave `due` alone, so a late reply keeps the
      // time set by its own request.
      if ((last[2] & 0x0F) != channel) return;
      due = r.rig.clock.Now() + delay;
      pending = true;
    };
    r.rig.waiter.arrival = [this]() -> std::optional<Time> {
      if (pending) return due;
      return std::nullopt;
    };
    r.rig.instrument.on_receive = [this, &r](size_t) {
      if (!pending || r.rig.clock.Now() < due) return;
      r.rig.instrument.Reply(chatter);
      r.rig.instrument.Reply(reply);
      // Cleared so that one request gets one reply.
      pending = false;
    };
  }

  CommandRig& r;
  std::vector<uint8_t> reply;
  std::vector<uint8_t> chatter;
  std::vector<int> asked;
  std::vector<Time> asked_at;
  bool pending = false;
  Time due{};
};

Invocation Probe(uint8_t channel = 0, Duration timeout = 500ms) {
  Invocation inv = Invoke(Command::kProbe);
  inv.channel = channel;
  inv.timeout = timeout;
  return inv;
}

TEST(Probe, AsksEachChannelInTurnAndStopsAtTheOneThatAnswers) {
  CommandRig r({});
  OneChannelRx11 rx11(r, 4, 48ms);
  EXPECT_EQ(r.Run(Probe()), 0);
  EXPECT_EQ(rx11.asked, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(
      Hex(std::vector<uint8_t>(r.rig.instrument.sent.begin(), r.rig.instrument.sent.begin() + 10)),
      "F0 43 20 0B F7 F0 43 21 0B F7");
  for (size_t i = 1; i < rx11.asked_at.size(); ++i) {
    EXPECT_GE(rx11.asked_at[i] - rx11.asked_at[i - 1], 500ms) << "each channel has its time";
  }
  EXPECT_EQ(r.err.str(),
            "rx11: the RX11 answers on system-exclusive channel 5: a parameter dump of 196 bytes "
            "48 ms after the request\n");
  EXPECT_EQ(r.out.str(), "");
  EXPECT_FALSE(r.Changed());
}

TEST(Probe, AsksTheChannelGivenFirstThenTheOthersFromOneUp) {
  // With 8 given, the count starts again at 0 after it and stops at 4; with 4 given, the first
  // request is answered and no other follows.
  const struct {
    uint8_t first;
    std::vector<int> asked;
  } cases[] = {
      {8, {8, 0, 1, 2, 3, 4}},
      {4, {4}},
      {15, {15, 0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.first));
    CommandRig r({});
    OneChannelRx11 rx11(r, 4, 10ms);
    EXPECT_EQ(r.Run(Probe(c.first)), 0);
    EXPECT_EQ(rx11.asked, c.asked);
  }
}

TEST(Probe, NoReplyOnAnyChannelIsUnavailableWithWhatToCheck) {
  CommandRig r({});
  OneChannelRx11 rx11(r, 4, 10ms);
  rx11.reply.clear();
  const Time start = r.rig.clock.Now();
  EXPECT_EQ(r.Run(Probe(2, 250ms)), 69);
  EXPECT_EQ(r.failure,
            "rx11: no reply on any of the 16 channels: check both MIDI cables and that the RX11's "
            "system exclusive is available");
  // Channel 2 was asked first, so it is left out when the count from 0 passes it.
  EXPECT_EQ(rx11.asked, (std::vector<int>{2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  // 16 waits of 250 ms make 4 s; staying under 4.25 s shows that there is no seventeenth wait.
  EXPECT_GE(r.rig.clock.Now() - start, 16 * 250ms);
  EXPECT_LT(r.rig.clock.Now() - start, 17 * 250ms);
  EXPECT_EQ(r.err.str(), "");
}

// Notes from the pads, a clock, another maker's message: none of them is a reply.
TEST(Probe, PassesOverWhatIsNoParameterDump) {
  CommandRig r({});
  OneChannelRx11 rx11(r, 4, 30ms);
  // Delivered just ahead of the dump at the same instant, so the probe has to read past it to find
  // the reply.
  rx11.chatter = Bytes({0x99, 0x24, 0x64, 0xF8, 0xF0, 0x41, 0x10, 0x42, 0xF7, 0x89, 0x24, 0x00});
  EXPECT_EQ(r.Run(Probe()), 0);
  EXPECT_EQ(rx11.asked, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(r.err.str(),
            "rx11: the RX11 answers on system-exclusive channel 5: a parameter dump of 196 bytes "
            "30 ms after the request\n");
}

// A reply that is slower than --timeout begins while the next channel is asked: its device byte
// says whose it is, and its time is counted from its own request.
TEST(Probe, ASlowReplyIsPutDownToTheChannelItNames) {
  CommandRig r({});
  // The wait for channel 4 ends at 500 ms and channel 5 is asked; the reply comes 200 ms into that
  // second wait. So 5 is in the list of channels asked, yet the report gives 700 ms and names
  // channel 4, shown as 5.
  OneChannelRx11 rx11(r, 4, 700ms);
  EXPECT_EQ(r.Run(Probe()), 0);
  EXPECT_EQ(rx11.asked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(r.err.str(),
            "rx11: the RX11 answers on system-exclusive channel 5: a parameter dump of 196 bytes "
            "700 ms after the request\n");
}

TEST(Probe, SaysWhenTheReplyIsDamaged) {
  CommandRig r({});
  OneChannelRx11 rx11(r, 4, 5ms);
  // Flipping the lowest bit leaves a data byte, so the dump keeps its length and framing, and the
  // command still ends with 0.
  rx11.reply[100] ^= 0x01;
  EXPECT_EQ(r.Run(Probe()), 0);
  EXPECT_EQ(r.err.str(),
            "rx11: the RX11 answers on system-exclusive channel 5: a parameter dump of 196 bytes "
            "5 ms after the request, damaged\n");
}

TEST(Probe, AReplyThatIsNoWholeDumpNamesTheChannelAndIsRefused) {
  const struct {
    const char* what;
    size_t length;   // of the reply, cut there
    size_t changed;  // a byte made a status byte, 0 for none
    std::string message;
  } cases[] = {
      {"cut short", 120, 0,
       "rx11: the RX11 answers on system-exclusive channel 5, but its reply stopped after 120 "
       "of 196 bytes"},
      {"with a status byte inside", 196, 60,
       "rx11: the RX11 answers on system-exclusive channel 5, but its reply is not a whole "
       "parameter dump"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CommandRig r({});
    OneChannelRx11 rx11(r, 4, 5ms);
    rx11.reply.resize(c.length);
    // 0x90 has its top bit set, which a data byte may not have, so the dump is not whole although
    // 196 bytes come.
    if (c.changed) rx11.reply[c.changed] = 0x90;
    EXPECT_EQ(r.Run(Probe()), 65);
    EXPECT_EQ(r.failure, c.message);
    EXPECT_EQ(rx11.asked, (std::vector<int>{0, 1, 2, 3, 4}));
  }
}

TEST(Probe, QuietSaysNothingAndEndsTheSame) {
  CommandRig r({});
  OneChannelRx11 rx11(r, 4, 5ms);
  Invocation inv = Probe();
  inv.quiet = true;
  EXPECT_EQ(r.Run(inv), 0);
  EXPECT_EQ(r.err.str(), "");
}

}  // namespace
}  // namespace rx11
