#include "platform/connection/stack/midi_outbox.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

#include "platform/program_exit.h"
#include "support/fakes.h"

namespace rx11 {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

struct Delivered {
  std::mutex mutex;
  std::vector<Bytes> messages;
  std::vector<std::optional<Time>> dues;  // the instant each message went with

  MidiOutbox::Deliver Into() {
    return [this](std::span<const uint8_t> m, std::optional<Time> due) {
      std::lock_guard lock(mutex);
      messages.emplace_back(m.begin(), m.end());
      dues.push_back(due);
    };
  }
};

// A system-exclusive message of `size` bytes in all.
Bytes SysEx(size_t size) {
  Bytes message(size, 0x11);
  message.front() = 0xF0;
  message.back() = 0xF7;
  return message;
}

void SendAll(MidiOutbox& outbox, const Bytes& bytes) {
  for (uint8_t b : bytes) outbox.Send(b);
}

TEST(MidiOutbox, MessagesUpToTheLargestGoOutWhole) {
  struct Case {
    size_t largest;
    size_t size;
  };
  for (const Case c : {Case{16, 16}, Case{16, 3}, Case{0, 20000}}) {
    SCOPED_TRACE(c.size);
    Delivered delivered;
    {
      MidiOutbox outbox("jack:x", "JACK", c.largest, delivered.Into());
      SendAll(outbox, SysEx(c.size));
    }
    ASSERT_EQ(delivered.messages.size(), 1u);
    EXPECT_EQ(delivered.messages[0], SysEx(c.size));
  }
}

TEST(MidiOutbox, AMessageLongerThanTheStackCarriesEndsTheProgramWith74) {
  Delivered delivered;
  MidiOutbox outbox("jack:x", "JACK", 16, delivered.Into());
  std::optional<ProgramExit> end;
  try {
    SendAll(outbox, SysEx(17));
  } catch (const ProgramExit& e) {
    end = e;
  }
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status(), exit_status::kMidiFailed);
  EXPECT_STREQ(end->what(),
               "rx11: MIDI device jack:x failed: a message of 17 bytes is more than JACK carries "
               "(16 at most)");
}

// The program is already ending then: a destructor that threw would abort it.
TEST(MidiOutbox, AnUnfinishedMessageTooLongAtTheEndIsLetGo) {
  Delivered delivered;
  {
    MidiOutbox outbox("jack:x", "JACK", 16, delivered.Into());
    SendAll(outbox, Bytes{0x90, 0x3C, 0x40});
    outbox.Send(0xF0);
    SendAll(outbox, Bytes(30, 0x22));
  }
  ASSERT_EQ(delivered.messages.size(), 1u);
  EXPECT_EQ(delivered.messages[0], (Bytes{0x90, 0x3C, 0x40}));
}

TEST(MidiOutbox, FinishHandsOverWhatIsPendingAndReturnsOnceItIsDelivered) {
  Delivered delivered;
  MidiOutbox outbox("jack:x", "JACK", 16, delivered.Into());
  SendAll(outbox, Bytes{0x90, 0x3C, 0x40, 0xF0, 0x43, 0x10});
  outbox.Finish();
  std::lock_guard lock(delivered.mutex);
  ASSERT_EQ(delivered.messages.size(), 2u);
  EXPECT_EQ(delivered.messages[0], (Bytes{0x90, 0x3C, 0x40}));
  EXPECT_EQ(delivered.messages[1], (Bytes{0xF0, 0x43, 0x10}));
}

TEST(MidiOutbox, AnInstantGoesWithTheNextWholeMessageAlone) {
  Delivered delivered;
  const Time due = Time() + std::chrono::hours(5);
  MidiOutbox outbox("jack:x", "JACK", 16, delivered.Into());
  outbox.NextDueAt(due);
  SendAll(outbox, Bytes{0x90, 0x3C});
  outbox.Send(0x40);
  outbox.Send(0xF8);
  outbox.NextDueAt(due + 1s);
  outbox.Send(0xF8);
  outbox.Finish();
  std::lock_guard lock(delivered.mutex);
  EXPECT_EQ(delivered.messages, (std::vector<Bytes>{{0x90, 0x3C, 0x40}, {0xF8}, {0xF8}}));
  EXPECT_EQ(delivered.dues, (std::vector<std::optional<Time>>{due, std::nullopt, due + 1s}));
}

// Unlike the destructor, Finish comes while the program can still say why it fails.
TEST(MidiOutbox, AtFinishAnUnfinishedMessageTooLongEndsTheProgramWith74) {
  Delivered delivered;
  MidiOutbox outbox("jack:x", "JACK", 16, delivered.Into());
  outbox.Send(0xF0);
  SendAll(outbox, Bytes(30, 0x22));
  try {
    outbox.Finish();
    ADD_FAILURE() << "Finish let a message of 31 bytes go";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status(), exit_status::kMidiFailed);
    EXPECT_STREQ(e.what(),
                 "rx11: MIDI device jack:x failed: a message of 31 bytes is more than JACK "
                 "carries (16 at most)");
  }
}

// A dump of 8210 bytes sent as the program sends, a byte whenever MIDI OUT has room and else a
// sleep until the time RoomAt gives: the bytes go at the cable's pace, never more than a few
// milliseconds ahead of it and never so late that it would fall idle, so that the send takes
// its 2.6 s wire time and its count shows the truth; and the sender wakes for batches of
// bytes, at most 150 times a second, not for each of the 3125 bytes a second.
TEST(MidiOutbox, TakesBytesAtTheCablesPaceInBatches) {
  testing::FakeClock clock;
  Delivered out;
  MidiOutbox outbox("jack:x", "JACK", 0, out.Into(), clock);
  EXPECT_TRUE(outbox.HasRoom());
  EXPECT_EQ(outbox.RoomAt(), std::nullopt);
  const Time start = clock.Now();
  const Bytes dump = SysEx(8210);
  size_t taken = 0, wakes = 0;
  // How far the cable, busy from the start, is behind the bytes taken.
  const auto lead = [&] { return start + taken * MidiPacer::kWireByte - clock.Now(); };
  for (uint8_t b : dump) {
    while (!outbox.HasRoom()) {
      ASSERT_TRUE(outbox.RoomAt());
      ASSERT_GT(*outbox.RoomAt(), clock.Now());
      clock.Set(*outbox.RoomAt());
      ++wakes;
      ASSERT_GT(lead(), 0ms) << "the cable fell idle at byte " << taken;
    }
    outbox.Send(b);
    ++taken;
    ASSERT_LE(lead(), 15ms) << "byte " << taken << " went too far ahead of the cable";
  }
  outbox.Finish();
  EXPECT_EQ(out.messages.back(), dump);
  const double wire_seconds = 8210 * 320e-6;
  EXPECT_LE(wakes, 150 * wire_seconds);
}

// Time the cable stood idle is no credit: after it, a burst is taken as from a cable at rest,
// a few milliseconds ahead, and room comes back before the cable has carried it.
TEST(MidiOutbox, AfterAnIdleSpellABurstGoesNoFasterThanTheCable) {
  testing::FakeClock clock;
  Delivered out;
  MidiOutbox outbox("jack:x", "JACK", 0, out.Into(), clock);
  SendAll(outbox, SysEx(100));
  clock.Advance(std::chrono::seconds(10));
  size_t taken = 0;
  while (outbox.HasRoom()) {
    outbox.Send(0xF8);
    ++taken;
  }
  const Duration burst = taken * MidiPacer::kWireByte;
  EXPECT_GE(burst, 4ms);
  EXPECT_LE(burst, 15ms);
  ASSERT_TRUE(outbox.RoomAt());
  EXPECT_GT(*outbox.RoomAt(), clock.Now());
  EXPECT_LT(*outbox.RoomAt(), clock.Now() + burst);
  outbox.Finish();
}

// The stack takes nothing until the test lets it: what is queued stays queued, and past a
// bound MIDI OUT has no room whatever the time.
TEST(MidiOutbox, AWholeDumpQueuedLeavesRoomAMegabyteDoesNot) {
  struct Case {
    size_t queued;
    bool room;
  };
  for (const Case c : {Case{8210, true}, Case{1024 * 1024, false}}) {
    SCOPED_TRACE(c.queued);
    testing::FakeClock clock;
    std::mutex gate;
    std::unique_lock hold(gate);
    MidiOutbox outbox(
        "alsa:x", "ALSA", 0, [&gate](std::span<const uint8_t>, std::optional<Time>) { std::lock_guard wait(gate); },
        clock);
    SendAll(outbox, SysEx(c.queued));
    clock.Advance(std::chrono::seconds(400));
    EXPECT_EQ(outbox.HasRoom(), c.room);
    hold.unlock();
  }
}

}  // namespace
}  // namespace rx11
