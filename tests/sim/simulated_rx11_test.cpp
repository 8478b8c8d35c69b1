/*
 * Checks the simulated instrument through its MIDI connection: bytes go in by Send, and replies
 * come out by Receive no sooner than the fake clock allows. Ask is the usual path: it sends a
 * message, moves the clock to each announced arrival and returns all that came back. The
 * instrument keeps a memory for each dump kind, which a request reads and a whole dump replaces,
 * so tests learn what a message did by asking for the memory again. The timing tests turn fast
 * replies off and set the clock by hand.
 */
#include "sim/simulated_rx11.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "support/fakes.h"

namespace rx11 {
namespace {

using testing::Bytes;
using testing::FakeClock;
using testing::Hex;

// MIDI runs at 31250 bits per second with 10 bits on the wire for each byte, start and stop bits
// included: 10 / 31250 s = 320 microseconds.
constexpr Duration kByte = std::chrono::microseconds(320);

struct DumpKind {
  const char* name;
  std::vector<uint8_t> request;  // on channel 1
  size_t size;
  uint8_t type;
  // The number of data bytes, split into two seven-bit halves: 0x40 * 128 + 0x0A = 8202 and 0x01 *
  // 128 + 0x3C = 188. Six header bytes, the checksum and F7 add 8, which gives the sizes 8210 and
  // 196.
  uint8_t count_high;
  uint8_t count_low;
};

const std::vector<DumpKind> kKinds = {
    {"pattern/song", Bytes({0xF0, 0x43, 0x20, 0x7E, 0xF7}), 8210, 0x7E, 0x40, 0x0A},
    {"parameter", Bytes({0xF0, 0x43, 0x20, 0x0B, 0xF7}), 196, 0x0B, 0x01, 0x3C},
};

std::vector<uint8_t> OnChannel(std::vector<uint8_t> request, uint8_t channel) {
  // The channel counts from 0 and must stay below 16: 0x20 + 16 would be 0x30, which is no longer
  // a dump request.
  request[2] = static_cast<uint8_t>(0x20 + channel);
  return request;
}

void SendAll(MidiConnection& midi, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    ASSERT_TRUE(midi.CanSend());
    midi.Send(b);
  }
}

std::vector<uint8_t> ReceiveNow(MidiConnection& midi) {
  std::vector<uint8_t> got;
  // The chunk is smaller than a pattern/song dump, so one call is not enough: 8210 bytes take at
  // least 33 reads of 256. A read of 0 bytes ends the loop.
  uint8_t chunk[256];
  while (size_t n = midi.Receive(chunk, sizeof chunk)) got.insert(got.end(), chunk, chunk + n);
  return got;
}

// Everything the instrument has to say, the clock moved to each arrival it announces.
std::vector<uint8_t> ReceiveAll(MidiConnection& midi, FakeClock& clock) {
  std::vector<uint8_t> got;
  while (std::optional<Time> next = midi.NextArrival()) {
    if (*next > clock.Now()) clock.Set(*next);
    const std::vector<uint8_t> more = ReceiveNow(midi);
    // An arrival announced but not delivered would otherwise keep this loop going forever.
    if (more.empty()) break;
    got.insert(got.end(), more.begin(), more.end());
  }
  return got;
}

std::vector<uint8_t> Ask(MidiConnection& midi, FakeClock& clock,
                         const std::vector<uint8_t>& request) {
  SendAll(midi, request);
  return ReceiveAll(midi, clock);
}

// The low seven bits of the sum of everything after the two count bytes, up to and including
// the checksum.
unsigned ChecksumResidue(const std::vector<uint8_t>& dump) {
  // The sum starts after the count bytes and stops before F7, so the dump needs at least seven
  // bytes. Data adding up to 0x155 leaves 0x55; a checksum of 0x2B brings the sum to 0x180, whose
  // low seven bits are 0.
  return std::accumulate(dump.begin() + 6, dump.end() - 1, 0u) & 0x7F;
}

TEST(SimulatedRx11, IsNamedSim) {
  FakeClock clock;
  EXPECT_EQ(MakeSimulatedRx11(clock, true)->Name(), "sim");
}

TEST(SimulatedRx11, AnswersEachRequestWithAWholeValidDumpOnTheRequestsChannel) {
  for (const DumpKind& kind : kKinds) {
    for (uint8_t channel : {0, 4, 15}) {
      SCOPED_TRACE(std::string(kind.name) + " on channel " + std::to_string(channel + 1));
      FakeClock clock;
      auto sim = MakeSimulatedRx11(clock, true);
      const std::vector<uint8_t> reply = Ask(*sim, clock, OnChannel(kind.request, channel));
      ASSERT_EQ(reply.size(), kind.size);
      EXPECT_EQ(Hex({reply.begin(), reply.begin() + 6}),
                Hex(Bytes({0xF0, 0x43, channel, kind.type, kind.count_high, kind.count_low})));
      EXPECT_EQ(reply.back(), 0xF7);
      EXPECT_EQ(ChecksumResidue(reply), 0u);
      for (size_t i = 1; i + 1 < reply.size(); ++i) ASSERT_LT(reply[i], 0x80) << "byte " << i;
    }
  }
}

TEST(SimulatedRx11, StartsEveryRunWithTheSameMemoryHoldingData) {
  for (const DumpKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    FakeClock clock;
    auto first = MakeSimulatedRx11(clock, true);
    auto second = MakeSimulatedRx11(clock, true);
    const std::vector<uint8_t> reply = Ask(*first, clock, kind.request);
    EXPECT_EQ(reply, Ask(*second, clock, kind.request));
    // Header, checksum and F7 are left out, so two equal memories full of zeros would not pass.
    EXPECT_TRUE(std::any_of(reply.begin() + 6, reply.end() - 2, [](uint8_t b) { return b != 0; }));
  }
}

TEST(SimulatedRx11, AnswersARequestWithARealTimeByteInsideIt) {
  FakeClock clock;
  auto sim = MakeSimulatedRx11(clock, true);
  // MIDI lets a real-time byte such as F8 appear in the middle of another message, so the request
  // must be understood as if it were not there.
  EXPECT_EQ(Ask(*sim, clock, Bytes({0xF0, 0x43, 0x22, 0xF8, 0x0B, 0xF7})).size(), 196u);
}

TEST(SimulatedRx11, SendsNoByteBeforeItsTimeOnTheWire) {
  FakeClock clock;
  auto sim = MakeSimulatedRx11(clock, false);
  SendAll(*sim, kKinds[1].request);
  const Time start = clock.Now();
  size_t received = 0;
  for (size_t k = 0; k < 196; ++k) {
    SCOPED_TRACE("byte " + std::to_string(k));
    ASSERT_EQ(sim->NextArrival(), start + k * kByte);
    // Byte k is due k * 320 microseconds after the request: the first at once, the last, k = 195,
    // after 62400. One microsecond earlier nothing new may come.
    clock.Set(start + k * kByte - std::chrono::microseconds(1));
    received += ReceiveNow(*sim).size();
    ASSERT_EQ(received, k);
    clock.Set(start + k * kByte);
    received += ReceiveNow(*sim).size();
    ASSERT_EQ(received, k + 1);
  }
  EXPECT_EQ(sim->NextArrival(), std::nullopt);
}

TEST(SimulatedRx11, HandsOverAtOnceEveryByteWhoseTimeHasCome) {
  FakeClock clock;
  auto sim = MakeSimulatedRx11(clock, false);
  SendAll(*sim, kKinds[0].request);
  const Time start = clock.Now();
  clock.Set(start + 1000 * kByte);
  EXPECT_EQ(ReceiveNow(*sim).size(), 1001u);
  clock.Set(start + 8209 * kByte);
  EXPECT_EQ(ReceiveNow(*sim).size(), 8210u - 1001u);
  EXPECT_EQ(sim->NextArrival(), std::nullopt);
}

TEST(SimulatedRx11, FastRepliesComeAtOnce) {
  FakeClock clock;
  auto sim = MakeSimulatedRx11(clock, true);
  SendAll(*sim, kKinds[0].request);
  EXPECT_EQ(sim->NextArrival(), clock.Now());
  EXPECT_EQ(ReceiveNow(*sim).size(), 8210u);
  EXPECT_EQ(sim->NextArrival(), std::nullopt);
}

TEST(SimulatedRx11, ARequestDuringAReplyIsAnsweredAfterIt) {
  FakeClock clock;
  auto sim = MakeSimulatedRx11(clock, false);
  SendAll(*sim, kKinds[1].request);
  const Time start = clock.Now();
  clock.Set(start + 50 * kByte);
  std::vector<uint8_t> got = ReceiveNow(*sim);
  ASSERT_EQ(got.size(), 51u);
  SendAll(*sim, OnChannel(kKinds[0].request, 6));
  EXPECT_EQ(sim->NextArrival(), start + 51 * kByte);
  // The second reply follows the first without a gap: 196 + 8210 = 8406 bytes, the last one due
  // 8405 byte times after the start.
  clock.Set(start + (196 + 8210 - 1) * kByte - std::chrono::microseconds(1));
  const std::vector<uint8_t> more = ReceiveNow(*sim);
  got.insert(got.end(), more.begin(), more.end());
  ASSERT_EQ(got.size(), 196u + 8210u - 1u);
  clock.Set(start + (196 + 8210 - 1) * kByte);
  const std::vector<uint8_t> last = ReceiveNow(*sim);
  got.insert(got.end(), last.begin(), last.end());
  ASSERT_EQ(got.size(), 196u + 8210u);
  EXPECT_EQ(Hex({got.begin(), got.begin() + 4}), "F0 43 00 0B");
  EXPECT_EQ(got[195], 0xF7);
  EXPECT_EQ(Hex({got.begin() + 196, got.begin() + 200}), "F0 43 06 7E");
  EXPECT_EQ(got.back(), 0xF7);
}

// A dump as an editor would send one back: the instrument's own, with its data changed and the
// checksum made right again.
std::vector<uint8_t> EditedDump(std::vector<uint8_t> dump, uint8_t channel) {
  // The loop stops before the checksum and F7. The mask keeps each value a legal data byte: i = 26
  // gives 130 & 0x7F = 2.
  for (size_t i = 6; i + 2 < dump.size(); ++i) dump[i] = static_cast<uint8_t>((i * 5) & 0x7F);
  dump[2] = channel;
  // The old checksum is zeroed first because ChecksumResidue counts it. A residue of 0x55 then
  // gives 0x80 - 0x55 = 0x2B, and a residue of 0 gives 0x80, which the mask turns into 0.
  dump[dump.size() - 2] = 0;
  dump[dump.size() - 2] = static_cast<uint8_t>((0x80 - ChecksumResidue(dump)) & 0x7F);
  return dump;
}

TEST(SimulatedRx11, ADumpSentToItBecomesItsMemoryOfThatKind) {
  for (size_t k = 0; k < kKinds.size(); ++k) {
    const DumpKind& kind = kKinds[k];
    // 1 - k finds the other kind only while kKinds has exactly two entries.
    const DumpKind& other = kKinds[1 - k];
    SCOPED_TRACE(kind.name);
    FakeClock clock;
    auto sim = MakeSimulatedRx11(clock, true);
    const std::vector<uint8_t> other_before = Ask(*sim, clock, other.request);
    const std::vector<uint8_t> edited = EditedDump(Ask(*sim, clock, kind.request), 3);
    EXPECT_TRUE(Ask(*sim, clock, edited).empty());
    std::vector<uint8_t> expected = edited;
    // The dump went in with channel byte 3 and is asked for on 9. The memory holds the data and
    // not the channel, so only this byte differs.
    expected[2] = 0x09;
    EXPECT_EQ(Ask(*sim, clock, OnChannel(kind.request, 9)), expected);
    EXPECT_EQ(Ask(*sim, clock, other.request), other_before);
  }
}

TEST(SimulatedRx11, TakesADumpWithARealTimeByteInsideIt) {
  FakeClock clock;
  auto sim = MakeSimulatedRx11(clock, true);
  const std::vector<uint8_t> edited = EditedDump(Ask(*sim, clock, kKinds[1].request), 0);
  std::vector<uint8_t> with_clock = edited;
  // The count bytes still say 188, so an F8 taken for data would make the dump one byte too long.
  with_clock.insert(with_clock.begin() + 100, 0xF8);
  SendAll(*sim, with_clock);
  EXPECT_EQ(Ask(*sim, clock, kKinds[1].request), edited);
}

TEST(SimulatedRx11, KeepsItsMemoryWhenADumpIsNotWhole) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // Each entry spoils a dump whose checksum has just been made right. The wrong count leaves that
  // checksum valid, since the sum starts after the count bytes, so the count has to be checked for
  // itself.
  const std::vector<Case> cases = {
      {"a data byte short", [](auto& d) { d.erase(d.begin() + 10); }},
      {"a data byte too many", [](auto& d) { d.insert(d.begin() + 10, 0x01); }},
      {"another manufacturer", [](auto& d) { d[1] = 0x41; }},
      {"not a dump's device byte", [](auto& d) { d[2] = 0x10; }},
      {"the other kind's type", [](auto& d) { d[3] = d[3] == 0x7E ? 0x0B : 0x7E; }},
      {"a wrong count", [](auto& d) { d[5] ^= 0x01; }},
      {"cut short by a note-on", [](auto& d) { d[d.size() - 20] = 0x90; }},
      {"no end", [](auto& d) { d.pop_back(); }},
  };
  for (const DumpKind& kind : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      FakeClock clock;
      auto sim = MakeSimulatedRx11(clock, true);
      const std::vector<uint8_t> before = Ask(*sim, clock, kind.request);
      std::vector<uint8_t> spoilt = EditedDump(before, 0);
      c.spoil(spoilt);
      EXPECT_TRUE(Ask(*sim, clock, spoilt).empty());
      // A dump left without its end is ended by the next status byte, the request's F0.
      EXPECT_EQ(Ask(*sim, clock, kind.request), before);
    }
  }
}

TEST(SimulatedRx11, AcceptsEverythingElseAndAnswersNothing) {
  // The order matters: 24 7F has no status byte and relies on running status from the 99 before
  // it. The last entry is left open, so the F0 of the next request has to end it.
  const std::vector<std::vector<uint8_t>> messages = {
      Bytes({0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7}),
      Bytes({0xF0, 0x43, 0x12, 0x03, 0x25, 0x1F, 0xF7}),
      Bytes({0xF3, 0x05}),
      Bytes({0xF8}),
      Bytes({0xFA}),
      Bytes({0xFB}),
      Bytes({0xFC}),
      Bytes({0x99, 0x24, 0x7F}),
      Bytes({0x24, 0x7F}),
      Bytes({0xF0, 0x41, 0x20, 0x7E, 0xF7}),
      Bytes({0xF0, 0x43, 0x20, 0x7F, 0xF7}),
      Bytes({0xF0, 0x43, 0x30, 0x0B, 0xF7}),
      Bytes({0xF0, 0x43, 0x20, 0x0B, 0x00, 0xF7}),
      Bytes({0xF0, 0x43, 0x20, 0x0B}),
  };
  FakeClock clock;
  auto sim = MakeSimulatedRx11(clock, true);
  for (const std::vector<uint8_t>& m : messages) {
    SCOPED_TRACE(Hex(m));
    SendAll(*sim, m);
    EXPECT_EQ(sim->NextArrival(), std::nullopt);
    EXPECT_TRUE(ReceiveNow(*sim).empty());
  }
  FakeClock fresh_clock;
  auto fresh = MakeSimulatedRx11(fresh_clock, true);
  for (const DumpKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(Ask(*sim, clock, kind.request), Ask(*fresh, fresh_clock, kind.request));
  }
}

}  // namespace
}  // namespace rx11

namespace rx11 {
namespace {

// sim:C is an instrument set to channel C: what is addressed to another channel is not its.
TEST(SimulatedRx11, OnOneChannelHearsOnlyThatChannel) {
  for (const DumpKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    FakeClock clock;
    // The channel argument counts from 0 and the name from 1, so 6 goes with sim:7.
    auto sim = MakeSimulatedRx11(clock, true, 6, "sim:7");
    EXPECT_EQ(sim->Name(), "sim:7");
    for (uint8_t channel = 0; channel < 16; ++channel) {
      const std::vector<uint8_t> reply = Ask(*sim, clock, OnChannel(kind.request, channel));
      EXPECT_EQ(reply.size(), channel == 6 ? kind.size : 0u) << int(channel);
    }
    const std::vector<uint8_t> before = Ask(*sim, clock, OnChannel(kind.request, 6));
    // This dump is whole and differs from an accepted one only in its channel byte, so the channel
    // alone must be enough to have it ignored.
    EXPECT_TRUE(Ask(*sim, clock, EditedDump(before, 5)).empty());
    EXPECT_EQ(Ask(*sim, clock, OnChannel(kind.request, 6)), before) << "a dump for channel 6";
    const std::vector<uint8_t> edited = EditedDump(before, 6);
    EXPECT_TRUE(Ask(*sim, clock, edited).empty());
    EXPECT_EQ(Ask(*sim, clock, OnChannel(kind.request, 6)), edited);
  }
}

TEST(SimulatedRx11, IsOpenedAsSimOrSimOnAChannel) {
  FakeClock clock;
  const struct {
    const char* device;
    int answers_on;  // -1: every channel
  } opened[] = {{"sim", -1}, {"sim:1", 0}, {"sim:16", 15}, {"sim:07", 6}};
  for (const auto& c : opened) {
    SCOPED_TRACE(c.device);
    EXPECT_TRUE(IsSimulatedDevice(c.device));
    auto sim = OpenSimulatedRx11(c.device, clock, true);
    EXPECT_EQ(sim->Name(), c.device);
    for (uint8_t channel : {0, 6, 15}) {
      const bool answers = c.answers_on < 0 || c.answers_on == channel;
      EXPECT_EQ(Ask(*sim, clock, OnChannel(kKinds[1].request, channel)).empty(), !answers);
    }
  }
  for (const char* device : {"sim:0", "sim:17", "sim:x", "sim:", "sim:+5", "sim:1 ", "sim:100"}) {
    SCOPED_TRACE(device);
    // A bad channel still counts as a simulated device, so that opening it reports the channel
    // rather than an unknown device.
    EXPECT_TRUE(IsSimulatedDevice(device));
    try {
      OpenSimulatedRx11(device, clock, true);
      ADD_FAILURE() << "opened";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status(), 69);
      EXPECT_EQ(std::string(e.what()), "rx11: cannot open MIDI device " + std::string(device) +
                                           ": the simulated RX11's channel is a number from 1 "
                                           "to 16");
    }
  }
  // A longer word, a path ending in sim and a capital letter are all refused: the name is sim
  // alone or sim and a colon.
  for (const char* device : {"simulated", "/dev/sim", "Sim"}) EXPECT_FALSE(IsSimulatedDevice(device));
}

}  // namespace
}  // namespace rx11
