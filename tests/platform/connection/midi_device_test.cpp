#include "platform/connection/midi_device.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/connection/cable_pace.h"
#include "platform/connection/midi_wire.h"
#include "platform/connection/outgoing_batch.h"
#include "platform/program_exit.h"
#include "support/exit_of.h"
#include "support/fake_file_system.h"
#include "support/fakes.h"
#include "support/pty_device.h"

namespace rx11 {
namespace {

using testing::ExitOf;
using testing::FillUp;
using testing::PtyPair;

const SteadyClock kClock;

// Bytes a terminal in its usual cooked mode would change, swallow or act on: CR and NL, Ctrl-C
// (a signal), Ctrl-S and Ctrl-Q (flow control), Ctrl-D, Ctrl-Z, DEL, and bytes with bit 7 set.
const std::vector<uint8_t> kAwkwardBytes = {0x0D, 0x0A, 0x03, 0x13, 0x11, 0x04, 0x1A,
                                            0x7F, 0x00, 0x80, 0xF0, 0xF7, 0xFE, 0xFF};

std::vector<uint8_t> ReceiveFrom(MidiConnection& midi, size_t count) {
  std::vector<uint8_t> got;
  uint8_t chunk[64];
  while (got.size() < count) {
    pollfd p{midi.PollFd(), POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) break;
    const size_t n = midi.Receive(chunk, sizeof chunk);
    got.insert(got.end(), chunk, chunk + n);
  }
  return got;
}

TEST(MidiDevice, ReceivesBytesFromTheDeviceUnchanged) {
  PtyPair pty;
  auto midi = OpenMidiDevice(pty.path(), kClock);
  pty.Write(kAwkwardBytes);
  EXPECT_EQ(ReceiveFrom(*midi, kAwkwardBytes.size()), kAwkwardBytes);
  // Nothing came back to the far side: the device does not echo.
  pty.Write({0x42});
  EXPECT_EQ(ReceiveFrom(*midi, 1), std::vector<uint8_t>{0x42});
  midi->Send(0x43);
  EXPECT_EQ(pty.Read(1), std::vector<uint8_t>{0x43});
}

// Moves the clock to each time the device gives for room, until it has some.
void WaitForRoom(MidiConnection& midi, testing::FakeClock& clock) {
  while (!midi.CanSend()) {
    ASSERT_TRUE(midi.RoomAt().has_value());
    clock.Set(*midi.RoomAt());
  }
}

TEST(MidiDevice, SendsBytesToTheDeviceUnchanged) {
  PtyPair pty;
  testing::FakeClock clock;
  auto midi = OpenMidiDevice(pty.path(), clock);
  for (uint8_t b : kAwkwardBytes) {
    WaitForRoom(*midi, clock);
    midi->Send(b);
  }
  EXPECT_EQ(pty.Read(kAwkwardBytes.size()), kAwkwardBytes);
}

TEST(MidiDevice, NothingWaitingIsNoBytes) {
  PtyPair pty;
  auto midi = OpenMidiDevice(pty.path(), kClock);
  uint8_t buffer[16];
  EXPECT_EQ(midi->Receive(buffer, sizeof buffer), 0u);
  EXPECT_GE(midi->PollFd(), 0);
}

TEST(MidiDevice, RestoresTheTerminalModesAndLeavesTheSpeed) {
  PtyPair pty;
  termios before;
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  cfsetispeed(&before, B9600);
  cfsetospeed(&before, B9600);
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &before), 0);
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  {
    auto midi = OpenMidiDevice(pty.path(), kClock);
    termios during;
    ASSERT_EQ(tcgetattr(pty.slave(), &during), 0);
    EXPECT_EQ(cfgetospeed(&during), B9600);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  }
  termios after;
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::vector<cc_t>(after.c_cc, after.c_cc + NCCS),
            std::vector<cc_t>(before.c_cc, before.c_cc + NCCS));
}

// A system-exclusive message goes to the device in few writes: its data bytes wait in the
// program until what ends the message comes, and then go with it.
TEST(MidiDevice, TheDataBytesOfASystemExclusiveMessageWaitForItsEnd) {
  PtyPair pty;
  auto midi = OpenMidiDevice(pty.path(), kClock);
  const std::vector<uint8_t> message = {0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7};
  for (size_t i = 0; i + 1 < message.size(); ++i) {
    ASSERT_TRUE(midi->CanSend());
    midi->Send(message[i]);
  }
  EXPECT_TRUE(pty.Read(message.size(), 100).empty());
  ASSERT_TRUE(midi->CanSend());
  midi->Send(message.back());
  EXPECT_EQ(pty.Read(message.size()), message);
}

// While the end of a message waits for room, the device says it can take no byte, so that the
// interface shows busy; once the far side reads, the message goes and it says yes again.
TEST(MidiDevice, CannotSendWhileTheEndOfAMessageWaitsForRoom) {
  PtyPair pty;
  auto midi = OpenMidiDevice(pty.path(), kClock);
  std::vector<uint8_t> sent;
  FillUp(pty, sent);
  const std::vector<uint8_t> message = {0xF0, 0x43, 0x00, 0x7E, 0x01, 0x02, 0xF7};
  for (uint8_t b : message) {
    ASSERT_TRUE(midi->CanSend());
    midi->Send(b);
  }
  EXPECT_FALSE(midi->CanSend());
  sent.insert(sent.end(), message.begin(), message.end());
  std::vector<uint8_t> got = pty.Read(sent.size() - message.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!midi->CanSend() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(midi->CanSend());
  const std::vector<uint8_t> rest = pty.Read(message.size());
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_TRUE(got == sent);
}

// The far side starts reading only after the device has had time to fill up, then drains it
// slowly, as a MIDI cable would, so that the device stays full to the last byte. The
// connection is closed as soon as it can take a byte after the last one: nothing may be left
// behind in the program, as the last byte of a dump (its F7) must reach the instrument without
// waiting for the next send.
TEST(MidiDevice, EveryByteReachesAFullDeviceOnceItCanSendAgain) {
  PtyPair pty;
  testing::FakeClock clock;
  auto midi = OpenMidiDevice(pty.path(), clock);
  constexpr size_t kData = 1 << 15;  // more than a pseudo terminal holds
  std::vector<uint8_t> dump = {0xF0, 0x43, 0x00, 0x7E};
  for (size_t i = 0; i < kData; ++i) dump.push_back(static_cast<uint8_t>((i * 7) & 0x7F));
  dump.push_back(0xF7);
  std::vector<uint8_t> got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    while (got.size() < dump.size()) {
      const std::vector<uint8_t> chunk = pty.Read(std::min<size_t>(64, dump.size() - got.size()));
      if (chunk.empty()) break;
      got.insert(got.end(), chunk.begin(), chunk.end());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The cable's pace is not what this is about: its time passes faster.
  const auto wait_for_room = [&midi, &clock] {
    while (!midi->CanSend()) {
      clock.Advance(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  };
  for (uint8_t b : dump) {
    wait_for_room();
    midi->Send(b);
  }
  wait_for_room();
  midi.reset();
  reader.join();
  EXPECT_EQ(got.size(), dump.size());
  EXPECT_TRUE(got == dump);
}

std::vector<uint8_t> Dump(size_t size) {
  std::vector<uint8_t> dump = {0xF0, 0x43, 0x00, 0x7E};
  while (dump.size() + 1 < size) dump.push_back(static_cast<uint8_t>(dump.size() & 0x7F));
  dump.push_back(0xF7);
  return dump;
}

// The clock moves only when the device says when it will have room: a dump of 8210 bytes then
// takes its time on the cable to the microsecond, and counts as sent once its last byte has
// left, not when the device took it.
TEST(MidiDevice, ADumpGoesAtTheCablesPaceAndIsSentOnceItsLastByteHasLeft) {
  PtyPair pty;
  testing::FakeClock clock;
  auto midi = OpenMidiDevice(pty.path(), clock);
  const std::vector<uint8_t> dump = Dump(8210);
  const Time start = clock.Now();
  std::vector<Time> waits;
  std::vector<uint8_t> got;
  const auto wait_for_room = [&] {
    while (!midi->CanSend()) {
      if (waits.empty()) {
        // The first wait comes with one batch in the device and nothing more.
        got = pty.Read(OutgoingBatch::kCapacity);
        EXPECT_TRUE(pty.Read(1, 50).empty());
      }
      ASSERT_TRUE(midi->RoomAt().has_value());
      ASSERT_GT(*midi->RoomAt(), clock.Now());
      // The device has room, but may not be given it: the waiter must not poll it for room.
      EXPECT_FALSE(midi->PollFdShowsRoom());
      waits.push_back(*midi->RoomAt());
      clock.Set(*midi->RoomAt());
    }
  };
  for (uint8_t b : dump) {
    wait_for_room();
    midi->Send(b);
  }
  wait_for_room();
  EXPECT_EQ(clock.Now() - start, 8210 * kMidiWireByte);
  // The first wait ends when two batches fit the cable's lead.
  ASSERT_FALSE(waits.empty());
  EXPECT_EQ(waits.front(), start + 2 * OutgoingBatch::kCapacity * kMidiWireByte - CablePace::kAhead);
  EXPECT_FALSE(midi->RoomAt().has_value());
  const std::vector<uint8_t> rest = pty.Read(dump.size() - got.size());
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_TRUE(got == dump);
}

// Nothing but the end of a system-exclusive message waits for the cable: a timing clock is sent
// once the device has it, and the next may follow at once.
TEST(MidiDevice, ARealTimeByteDoesNotWaitForTheCable) {
  PtyPair pty;
  testing::FakeClock clock;
  auto midi = OpenMidiDevice(pty.path(), clock);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(midi->CanSend());
    midi->Send(0xF8);
  }
  EXPECT_TRUE(midi->CanSend());
  EXPECT_EQ(pty.Read(3), std::vector<uint8_t>(3, 0xF8));
}

TEST(MidiDevice, OpenFailureNamesTheDeviceAndTheCause) {
  const std::string missing = "/nonexistent-rx11-dir/midi";
  ProgramExit e = ExitOf([&] { OpenMidiDevice(missing, kClock); });
  EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
  EXPECT_STREQ(
      e.what(),
      ("rx11: cannot open MIDI device " + missing + ": No such file or directory").c_str());
}

// An ALSA name is opened as its raw node, and the messages name the node.
TEST(MidiDevice, AnAlsaNameIsItsRawNode) {
  ProgramExit missing = ExitOf([] { OpenMidiDevice("hw:97,3,0", kClock); });
  EXPECT_EQ(missing.status(), exit_status::kMidiUnavailable);
  EXPECT_STREQ(missing.what(),
               "rx11: cannot open MIDI device /dev/snd/midiC97D3: No such file or directory");
  ProgramExit sub = ExitOf([] { OpenMidiDevice("hw:1,0,2", kClock); });
  EXPECT_EQ(sub.status(), exit_status::kMidiUnavailable);
  EXPECT_EQ(std::string(sub.what()).rfind("rx11: cannot open MIDI device hw:1,0,2: a raw MIDI "
                                          "node reaches subdevice 0 only",
                                          0),
            0u);
}

TEST(MidiDevice, ARegularFileIsNotADevice) {
  testing::TempDir dir;
  dir.WriteFile("midi", {});
  const std::string file = dir.PathOf("midi");
  ProgramExit e = ExitOf([&] { OpenMidiDevice(file, kClock); });
  EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
  EXPECT_EQ(std::string(e.what()).rfind("rx11: cannot open MIDI device " + file + ": ", 0), 0u);
}

TEST(MidiDevice, AHangUpEndsTheProgram) {
  struct Case {
    const char* name;
    std::function<void(MidiConnection&)> use;
  };
  const std::vector<Case> cases = {
      {"receive",
       [](MidiConnection& m) {
         uint8_t buffer[8];
         m.Receive(buffer, sizeof buffer);
       }},
      {"send",
       [](MidiConnection& m) {
         if (m.CanSend()) m.Send(0xF8);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair pty;
    auto midi = OpenMidiDevice(pty.path(), kClock);
    pty.CloseMaster();
    ProgramExit e = ExitOf([&] { c.use(*midi); });
    EXPECT_EQ(e.status(), exit_status::kMidiFailed);
    EXPECT_EQ(std::string(e.what()),
              "rx11: MIDI device " + pty.path() + " failed: the device hung up");
  }
}

}  // namespace
}  // namespace rx11
