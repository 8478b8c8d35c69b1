// MpuSend to a MIDI device that is full: the real device connection, interface model and
// waiter, on the real clock. The wait for room is the interface's: the screen is shown, the
// limit runs, and keys and signals are looked at, as in every other wait of the program.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mpu_uart/mpu_uart.h"
#include "platform/connection/midi_device.h"
#include "platform/host/file_system.h"
#include "platform/host/signals.h"
#include "platform/mpu401/mpu401.h"
#include "platform/pc/pc.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_console.h"
#include "platform/program_exit.h"
#include "platform/terminal/no_terminal.h"
#include "platform/terminal/poll_waiter.h"
#include "support/exit_of.h"
#include "support/fake_file_system.h"
#include "support/fakes.h"
#include "support/pty_device.h"

namespace rx11 {
namespace {

using std::chrono::milliseconds;
using testing::ExitOf;
using testing::FillUp;
using testing::Interruptions;
using testing::PtyPair;

// Sleeps as a command without a terminal does, and notes the first row of each screen shown.
class ShowingSleeper final : public Sleeper {
 public:
  explicit ShowingSleeper(const Clock& clock) : sleeper_(clock) {}

  void Present(Screen& screen) override {
    shown.push_back(screen.RowText(1));
    if (on_present) on_present();
  }
  void Sleep(std::span<pollfd> extra, std::optional<Time> until) override {
    sleeper_.Sleep(extra, until);
  }

  std::vector<std::string> shown;
  std::function<void()> on_present;

 private:
  NoTerminal sleeper_;
};

// The program's side of a pseudo-terminal MIDI device, the interface in UART mode.
struct Sender {
  explicit Sender(PtyPair& pty)
      : midi(OpenMidiDevice(pty.path(), clock)),
        waiter(sleeper, *midi, console),
        mpu(*midi, clock, waiter),
        pc{console, mpu, clock, midi->Name(), files} {
    MpuReset(pc);
  }

  SteadyClock clock;
  testing::TempDir dir;
  PosixFileSystem files{dir.path()};
  Screen screen;
  testing::ScriptedKeyboard keyboard{&screen};
  TextConsole console{screen, keyboard};
  ShowingSleeper sleeper{clock};
  std::unique_ptr<MidiConnection> midi;
  PollWaiter waiter;
  Mpu401 mpu;
  Pc pc;
  std::vector<uint8_t> filler;  // what fills the device, ahead of what the test sends
};

std::vector<uint8_t> Message(size_t data_bytes) {
  std::vector<uint8_t> message = {0xF0, 0x43, 0x00, 0x7E};
  for (size_t i = 0; i < data_bytes; ++i) message.push_back(static_cast<uint8_t>(i & 0x7F));
  message.push_back(0xF7);
  return message;
}

// The device is stopped (a terminal's output suspended: it takes no byte) until 300 ms into
// the send of a message's last byte, and stopped again as soon as that send returns: all of the
// message must be in the device by then.
TEST(MpuSendToADevice, WaitsForRoomWithTheScreenShownAndReturnsOnceTheMessageIsThere) {
  PtyPair pty;
  Sender s(pty);
  s.console.Write("Sending Pattern/Song Data Dump to RX11");
  const std::vector<uint8_t> message = Message(20);  // held in the program until its end
  ASSERT_EQ(tcflow(pty.slave(), TCOOFF), 0);
  for (size_t i = 0; i + 1 < message.size(); ++i) MpuSend(s.pc, message[i]);
  std::thread starter([&] {
    std::this_thread::sleep_for(milliseconds(300));
    tcflow(pty.slave(), TCOON);
  });
  MpuSend(s.pc, message.back());
  starter.join();
  ASSERT_EQ(tcflow(pty.slave(), TCOOFF), 0);
  const std::vector<uint8_t> got = pty.Read(message.size(), 200);
  tcflow(pty.slave(), TCOON);
  EXPECT_TRUE(got == message) << got.size() << " of " << message.size() << " bytes";
  ASSERT_FALSE(s.sleeper.shown.empty());
  EXPECT_EQ(s.sleeper.shown.back().rfind("Sending Pattern/Song Data Dump to RX11", 0), 0u);
}

TEST(MpuSendToADevice, ADeviceThatStaysFullIsNotRespondingAfterTheLimit) {
  for (bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "signals keep coming" : "no signal");
    PtyPair pty;
    Sender s(pty);
    FillUp(pty, s.filler);
    std::optional<Interruptions> interruptions;
    if (interrupted) interruptions.emplace();
    const auto start = std::chrono::steady_clock::now();
    const ProgramExit e = ExitOf([&] { MpuSend(s.pc, 0x55); });
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(1990));
    EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
    EXPECT_EQ(std::string(e.what()), "rx11: MIDI device " + pty.path() + " is not responding");
  }
}

// The far side stops reading for 1.5 s, within the limit, while signals keep coming.
TEST(MpuSendToADevice, SignalsDuringAWaitForRoomDoNotEndIt) {
  PtyPair pty;
  Sender s(pty);
  FillUp(pty, s.filler);
  const std::vector<uint8_t> message = Message(100);
  std::vector<uint8_t> got;
  std::thread reader([&] {
    std::this_thread::sleep_for(milliseconds(1500));
    got = pty.Read(s.filler.size() + message.size());
  });
  {
    Interruptions interruptions;
    EXPECT_NO_THROW({
      for (uint8_t b : message) MpuSend(s.pc, b);
    });
    EXPECT_GT(interruptions.sent(), 10);
  }
  reader.join();
  std::vector<uint8_t> expected = s.filler;
  expected.insert(expected.end(), message.begin(), message.end());
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
}

TEST(MpuSendToADevice, CtrlCEndsAWaitForRoom) {
  PtyPair pty;
  Sender s(pty);
  FillUp(pty, s.filler);
  s.sleeper.on_present = [&] {
    if (s.sleeper.shown.size() == 3) s.keyboard.Break();
  };
  const ProgramExit e = ExitOf([&] { MpuSend(s.pc, 0x55); });
  EXPECT_EQ(e.status(), exit_status::kBreak);
  EXPECT_EQ(s.sleeper.shown.size(), 3u);
}

// In a child process of its own, which the signal marks as ending for good.
TEST(MpuSendToADevice, ATerminationSignalEndsAWaitForRoom) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        AcceptSignals();
        PtyPair pty;
        Sender s(pty);
        FillUp(pty, s.filler);
        const pthread_t self = pthread_self();
        std::thread terminator([self] {
          std::this_thread::sleep_for(milliseconds(300));
          pthread_kill(self, SIGTERM);
        });
        int status = 0;
        try {
          MpuSend(s.pc, 0x55);
        } catch (const ProgramExit& e) {
          status = e.status();
        }
        terminator.join();
        std::exit(status == 128 + SIGTERM ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ClearSignalWake();  // the child shares the descriptor and made it readable
}

}  // namespace
}  // namespace rx11
