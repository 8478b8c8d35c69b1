#include "platform/connection/stack/midi_outbox.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

#include "platform/program_exit.h"

namespace rx11 {
namespace {

using Bytes = std::vector<uint8_t>;

struct Delivered {
  std::mutex mutex;
  std::vector<Bytes> messages;

  MidiOutbox::Deliver Into() {
    return [this](std::span<const uint8_t> m) {
      std::lock_guard lock(mutex);
      messages.emplace_back(m.begin(), m.end());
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

// The stack takes nothing until the test lets it: what is queued stays queued.
TEST(MidiOutbox, AWholeDumpQueuedLeavesRoomAMegabyteDoesNot) {
  struct Case {
    size_t queued;
    bool room;
  };
  for (const Case c : {Case{8210, true}, Case{1024 * 1024, false}}) {
    SCOPED_TRACE(c.queued);
    std::mutex gate;
    std::unique_lock hold(gate);
    MidiOutbox outbox("alsa:x", "ALSA", 0,
                      [&gate](std::span<const uint8_t>) { std::lock_guard wait(gate); });
    SendAll(outbox, SysEx(c.queued));
    EXPECT_EQ(outbox.HasRoom(), c.room);
    hold.unlock();
  }
}

}  // namespace
}  // namespace rx11
