#include "platform/connection/midi_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/signals.h"
#include "platform/program_exit.h"
#include "support/exit_of.h"
#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using testing::ExitOf;

// Bytes a terminal in its usual cooked mode would change, swallow or act on: CR and NL, Ctrl-C
// (a signal), Ctrl-S and Ctrl-Q (flow control), Ctrl-D, Ctrl-Z, DEL, and bytes with bit 7 set.
const std::vector<uint8_t> kAwkwardBytes = {0x0D, 0x0A, 0x03, 0x13, 0x11, 0x04, 0x1A,
                                            0x7F, 0x00, 0x80, 0xF0, 0xF7, 0xFE, 0xFF};

// A pseudo terminal pair left in the cooked mode a fresh one has: the device side opened by
// path, the far side held by the test.
class PtyPair {
 public:
  PtyPair() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) std::perror("openpty");
    path_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() {
    CloseMaster();
    close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& path() const { return path_; }
  int slave() const { return slave_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  void Write(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads from the far side until `count` bytes came or nothing more comes for a while.
  std::vector<uint8_t> Read(size_t count) {
    std::vector<uint8_t> got;
    uint8_t chunk[4096];
    while (got.size() < count && Readable(master_)) {
      const ssize_t n = read(master_, chunk, std::min(sizeof chunk, count - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), chunk, chunk + n);
    }
    return got;
  }

 private:
  static bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 5000) == 1;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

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
  auto midi = OpenMidiDevice(pty.path());
  pty.Write(kAwkwardBytes);
  EXPECT_EQ(ReceiveFrom(*midi, kAwkwardBytes.size()), kAwkwardBytes);
  // Nothing came back to the far side: the device does not echo.
  pty.Write({0x42});
  EXPECT_EQ(ReceiveFrom(*midi, 1), std::vector<uint8_t>{0x42});
  midi->Send(0x43);
  EXPECT_EQ(pty.Read(1), std::vector<uint8_t>{0x43});
}

TEST(MidiDevice, SendsBytesToTheDeviceUnchanged) {
  PtyPair pty;
  auto midi = OpenMidiDevice(pty.path());
  for (uint8_t b : kAwkwardBytes) {
    ASSERT_TRUE(midi->CanSend());
    midi->Send(b);
  }
  EXPECT_EQ(pty.Read(kAwkwardBytes.size()), kAwkwardBytes);
}

TEST(MidiDevice, NothingWaitingIsNoBytes) {
  PtyPair pty;
  auto midi = OpenMidiDevice(pty.path());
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
    auto midi = OpenMidiDevice(pty.path());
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

// The far side starts reading only after the device has had time to fill up, then drains it
// slowly, as a MIDI cable would, so that the device stays full to the last byte. The
// connection is closed straight after the last byte: nothing may be left behind in the
// program, as the last byte of a dump (its F7) must reach the instrument without waiting for
// the next send.
TEST(MidiDevice, EveryByteReachesAFullDeviceBeforeSendReturns) {
  PtyPair pty;
  auto midi = OpenMidiDevice(pty.path());
  constexpr size_t kCount = 1 << 15;  // more than a pseudo terminal holds
  std::vector<uint8_t> got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    while (got.size() < kCount) {
      const std::vector<uint8_t> chunk = pty.Read(64);
      if (chunk.empty()) break;
      got.insert(got.end(), chunk.begin(), chunk.end());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<uint8_t> sent;
  while (sent.size() < kCount) {
    if (!midi->CanSend()) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      continue;
    }
    const uint8_t b = static_cast<uint8_t>(sent.size() * 7);
    midi->Send(b);
    sent.push_back(b);
  }
  midi.reset();
  reader.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
}

// Interrupts the thread that makes it with a signal every 50 ms while it lives, as keys (SIGIO)
// and resizes do; the signal's handler does nothing.
class Interruptions {
 public:
  Interruptions() : target_(pthread_self()) {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &saved_);
    thread_ = std::thread([this] {
      while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(target_, SIGUSR1);
        ++sent_;
      }
    });
  }
  ~Interruptions() {
    stop_ = true;
    thread_.join();
    sigaction(SIGUSR1, &saved_, nullptr);
  }
  Interruptions(const Interruptions&) = delete;
  Interruptions& operator=(const Interruptions&) = delete;

  int sent() const { return sent_; }

 private:
  pthread_t target_;
  struct sigaction saved_ {};
  std::atomic<bool> stop_ = false;
  std::atomic<int> sent_ = 0;
  std::thread thread_;
};

// Fills the device from a descriptor of the test's own, so that the next byte sent waits for
// room; the bytes written are appended to `sent`.
void FillUp(const PtyPair& pty, std::vector<uint8_t>& sent) {
  const int fd = open(pty.path().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  ASSERT_GE(fd, 0);
  for (;;) {
    const uint8_t byte = static_cast<uint8_t>(sent.size() * 5);
    if (write(fd, &byte, 1) != 1) break;
    sent.push_back(byte);
  }
  close(fd);
}

// The far side stops reading for 1.5 s, within the 2 s limit, while signals keep coming.
TEST(MidiDevice, SignalsDuringAWaitForRoomDoNotEndIt) {
  PtyPair pty;
  auto midi = OpenMidiDevice(pty.path());
  std::vector<uint8_t> sent;
  FillUp(pty, sent);
  constexpr size_t kMore = 100;
  const size_t total = sent.size() + kMore;
  std::vector<uint8_t> got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    while (got.size() < total) {
      const std::vector<uint8_t> chunk = pty.Read(total - got.size());
      if (chunk.empty()) break;
      got.insert(got.end(), chunk.begin(), chunk.end());
    }
  });
  {
    Interruptions interruptions;
    EXPECT_NO_THROW({
      for (size_t i = 0; i < kMore; ++i) {
        sent.push_back(static_cast<uint8_t>(i));
        midi->Send(sent.back());
      }
    });
    EXPECT_GT(interruptions.sent(), 10);
  }
  reader.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
}

TEST(MidiDevice, ADeviceThatStaysFullIsNotRespondingAfterTheLimit) {
  for (bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "signals keep coming" : "no signal");
    PtyPair pty;
    auto midi = OpenMidiDevice(pty.path());
    std::vector<uint8_t> sent;
    FillUp(pty, sent);
    std::optional<Interruptions> interruptions;
    if (interrupted) interruptions.emplace();
    const auto start = std::chrono::steady_clock::now();
    const ProgramExit e = ExitOf([&] { midi->Send(0x55); });
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1990));
    EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
    EXPECT_EQ(std::string(e.what()), "rx11: MIDI device " + pty.path() + " is not responding");
  }
}

// What the program looks at while Send waits (the keyboard, for Ctrl-C) is looked at before
// the wait sleeps and each time a signal wakes it, and may end the wait.
TEST(MidiDevice, ALookWhileSendWaitsRunsAtEachWakeAndMayEndTheWait) {
  PtyPair pty;
  auto midi = OpenMidiDevice(pty.path());
  std::vector<uint8_t> sent;
  FillUp(pty, sent);
  int looks = 0;
  midi->WhileSendWaits([&looks] {
    if (++looks == 4) Fail(exit_status::kBreak, "^C");
  });
  Interruptions interruptions;
  const ProgramExit e = ExitOf([&] { midi->Send(0x55); });
  EXPECT_EQ(e.status(), exit_status::kBreak);
  EXPECT_EQ(looks, 4);
}

// In a child process of its own, which the signal marks as ending for good.
TEST(MidiDevice, ATerminationSignalEndsAWaitForRoom) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        AcceptSignals();
        PtyPair pty;
        auto midi = OpenMidiDevice(pty.path());
        std::vector<uint8_t> sent;
        FillUp(pty, sent);
        const pthread_t self = pthread_self();
        std::thread terminator([self] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          pthread_kill(self, SIGTERM);
        });
        int status = 0;
        try {
          midi->Send(0x55);
        } catch (const ProgramExit& e) {
          status = e.status();
        }
        terminator.join();
        std::exit(status == 128 + SIGTERM ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ClearSignalWake();  // the child shares the descriptor and made it readable
}

TEST(MidiDevice, OpenFailureNamesTheDeviceAndTheCause) {
  const std::string missing = "/nonexistent-rx11-dir/midi";
  ProgramExit e = ExitOf([&] { OpenMidiDevice(missing); });
  EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
  EXPECT_STREQ(
      e.what(),
      ("rx11: cannot open MIDI device " + missing + ": No such file or directory").c_str());
}

TEST(MidiDevice, ARegularFileIsNotADevice) {
  testing::TempDir dir;
  dir.WriteFile("midi", {});
  const std::string file = dir.PathOf("midi");
  ProgramExit e = ExitOf([&] { OpenMidiDevice(file); });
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
    auto midi = OpenMidiDevice(pty.path());
    pty.CloseMaster();
    ProgramExit e = ExitOf([&] { c.use(*midi); });
    EXPECT_EQ(e.status(), exit_status::kMidiFailed);
    EXPECT_EQ(std::string(e.what()).rfind("rx11: MIDI device " + pty.path() + " failed: ", 0), 0u)
        << e.what();
  }
}

}  // namespace
}  // namespace rx11
