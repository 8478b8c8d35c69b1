/*
 * Checks that a capture picks the wanted dump out of whatever an instrument sends by itself,
 * without sending a byte. SendsBySelf hooks a scripted reply to the rig's waiter, so bytes arrive
 * only while ListenForDump is parked and the rig's own clock has reached the due time.
 * HeardProgress records what the capture reports meanwhile. A capture ends either with the dump's
 * exact bytes or with a ProgramExit whose status and words are compared.
 */
#include "commands/io/listening_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_rig.h"
#include "support/exit_of.h"
#include "support/rig.h"

namespace rx11 {
namespace {

using message::Dump;
using testing::Bytes;
using testing::ExitOf;
using testing::Rig;
using testing::WholeDump;
using namespace std::chrono_literals;

// The first list is taken by value, so it can be extended and returned while the caller's own
// stays as it was.
std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Keeps the line a capture says while it waits, and how far it got.
struct HeardProgress final : Progress {
  // Each call overwrites the last count, so what remains is how far the capture got, even when it
  // ended in a refusal.
  void Moved(size_t done, size_t) override { last = done; }
  void Ended() override {}
  // Lines are added up rather than replaced, so a test that compares the whole text also notices a
  // line said twice.
  void Waiting(const std::string& line) override { waiting += line + "\n"; }
  std::string waiting;
  size_t last = 0;
};

// The instrument sends `bytes` by itself once `after` has passed, as its panel's dump.
void SendsBySelf(Rig& rig, std::vector<uint8_t> bytes, Duration after) {
  const Time due = rig.clock.Now() + after;
  // The hook outlives this call, so it holds its own copy of the bytes, while the rig is held by
  // reference and must live as long as the hook. The lambda is mutable because its flag changes
  // between parks; without the flag each park after the due time would send the bytes again.
  rig.waiter.on_park = [&rig, bytes, due, sent = false]() mutable {
    if (sent || rig.clock.Now() < due) return;
    rig.instrument.Reply(bytes);
    sent = true;
  };
}

// What else the RX11 and the rest of a MIDI setup send: none of it is the dump.
TEST(ListenForDump, PassesOverEveryOtherMessageAndSendsNothing) {
  // Each list is sent right before the dump in one reply. Several hold pieces of a dump's
  // beginning, such as F0 43 00 cut off by 99, or 43 00 0B with no F0, which must not start the
  // capture.
  const struct {
    const char* what;
    std::vector<uint8_t> before;
  } cases[] = {
      {"notes with running status", Bytes({0x99, 0x24, 0x64, 0x26, 0x50, 0x89, 0x24, 0x00})},
      {"clocks, start and active sensing", Bytes({0xF8, 0xFA, 0xF8, 0xFE, 0xFC})},
      {"another maker's system exclusive", Bytes({0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7})},
      {"a parameter change", Bytes({0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7})},
      {"a Yamaha message of another format", Bytes({0xF0, 0x43, 0x00, 0x7F, 0x01, 0xF7})},
      {"a dump's beginning cut short by another message", Bytes({0xF0, 0x43, 0x00, 0x99, 0x24})},
      {"program change and stray data", Bytes({0xC9, 0x05, 0x43, 0x00, 0x0B, 0xF3, 0x02})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    const std::vector<uint8_t> dump = WholeDump(Dump::kParameter, 6);
    SendsBySelf(rig, Joined(c.before, dump), 10ms);
    HeardProgress progress;
    EXPECT_EQ(ListenForDump(rig.pc, Dump::kParameter, 1s, progress), dump);
    EXPECT_TRUE(rig.instrument.sent.empty()) << "not even a request";
    EXPECT_EQ(progress.last, dump.size());
  }
}

// A real-time byte inside the dump is MIDI's own, not the dump's.
TEST(ListenForDump, KeepsClocksOutOfTheDump) {
  Rig rig;
  const std::vector<uint8_t> dump = WholeDump(Dump::kPatternSong, 0);
  std::vector<uint8_t> with_clocks = dump;
  // The first clock falls between 43 and the byte after it, inside the four bytes that tell a
  // dump's kind. The second falls among the data, so both stages must leave clocks out.
  with_clocks.insert(with_clocks.begin() + 2, 0xF8);
  with_clocks.insert(with_clocks.begin() + 100, 0xF8);
  SendsBySelf(rig, with_clocks, 0ms);
  HeardProgress progress;
  EXPECT_EQ(ListenForDump(rig.pc, Dump::kPatternSong, 1s, progress), dump);
}

// The panel's dump comes when the musician sends it: long after any --timeout.
TEST(ListenForDump, WaitsWithoutLimitAndSaysSo) {
  Rig rig;
  const std::vector<uint8_t> dump = WholeDump(Dump::kPatternSong, 0);
  SendsBySelf(rig, dump, 90s);
  HeardProgress progress;
  const Time start = rig.clock.Now();
  // The one-second limit given here is far shorter than the 90 s before the first byte, so it must
  // not apply to the wait for a beginning.
  EXPECT_EQ(ListenForDump(rig.pc, Dump::kPatternSong, 1s, progress), dump);
  EXPECT_GE(rig.clock.Now() - start, 90s);
  EXPECT_EQ(progress.waiting,
            "waiting for the RX11 to send its pattern/song dump (Ctrl-C gives up)\n");
  EXPECT_TRUE(rig.instrument.sent.empty());
}

TEST(ListenForDump, RefusesADumpOfTheOtherKind) {
  const struct {
    Dump wanted;
    std::string message;
  } cases[] = {
      {Dump::kPatternSong, "rx11: the RX11 sent its parameter dump, not its pattern/song dump"},
      {Dump::kParameter, "rx11: the RX11 sent its pattern/song dump, not its parameter dump"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Rig rig;
    const Dump other = c.wanted == Dump::kParameter ? Dump::kPatternSong : Dump::kParameter;
    // The notes in front must still be passed over: the refusal comes from the beginning of the
    // other kind's dump, not from the first byte heard.
    SendsBySelf(rig, Joined(Bytes({0x99, 0x24, 0x64}), WholeDump(other, 0)), 5ms);
    HeardProgress progress;
    const ProgramExit e = ExitOf([&] { ListenForDump(rig.pc, c.wanted, 1s, progress); });
    EXPECT_EQ(e.status(), 65);
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_TRUE(rig.instrument.sent.empty());
  }
}

// Once the dump has begun, --timeout bounds each pause in it, as in a requested one.
TEST(ListenForDump, ADumpThatPausesLongerThanTheTimeoutInsideIsNotWhole) {
  Rig rig;
  std::vector<uint8_t> dump = WholeDump(Dump::kParameter, 0);
  // Only the first 100 of 196 bytes come. The 30 s of silence before them is no fault; the 2 s
  // limit counts from the last byte received.
  dump.resize(100);
  SendsBySelf(rig, dump, 30s);
  HeardProgress progress;
  const ProgramExit e = ExitOf([&] { ListenForDump(rig.pc, Dump::kParameter, 2s, progress); });
  EXPECT_EQ(e.status(), 65);
  EXPECT_EQ(std::string(e.what()),
            "rx11: the reply on MIDI device scripted stopped after 100 of 196 bytes (nothing for "
            "2 s)");
  EXPECT_EQ(progress.last, 100u);
}

TEST(ListenForDump, ADumpThatIsNotWholeIsRefused) {
  Rig rig;
  std::vector<uint8_t> dump = WholeDump(Dump::kParameter, 0);
  // Byte 50 lies among the data, which start at byte 6, and 90h is a status byte, so the dump
  // breaks off there although its beginning was right.
  dump[50] = 0x90;
  SendsBySelf(rig, dump, 0ms);
  HeardProgress progress;
  const ProgramExit e = ExitOf([&] { ListenForDump(rig.pc, Dump::kParameter, 1s, progress); });
  EXPECT_EQ(e.status(), 65);
  EXPECT_EQ(std::string(e.what()),
            "rx11: the reply on MIDI device scripted is not a whole parameter dump");
}

}  // namespace
}  // namespace rx11
