/*
 * Checks that LoggedConnection passes bytes, the program's end and the schedule through to the
 * connection it wraps, while it writes the traffic to a log as hex lines, "> " for sent and "< "
 * for received. Most tests send or receive through the wrapper and then read the log file back.
 * The others open logs that fail, at opening or at a write, and check the status and text of the
 * ProgramExit that ExitOf hands back.
 */
#include "platform/connection/midi_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "sim/simulated_rx11.h"
#include "support/exit_of.h"
#include "support/fake_file_system.h"
#include "support/fakes.h"

namespace rx11 {
namespace {

using testing::Bytes;
using testing::ExitOf;
using testing::FakeClock;
using testing::ScriptedInstrument;
using testing::TempDir;

// A logged connection in front of a scripted instrument, the log in a directory of its own.
struct LogRig {
  LogRig() {
    auto inner = std::make_unique<ScriptedInstrument>();
    // The raw pointer has to be taken before the move, which leaves inner empty.
    instrument = inner.get();
    midi = std::make_unique<LoggedConnection>(std::move(inner), OpenMidiLog(dir.PathOf("log")));
  }

  std::string Log() const {
    const std::vector<uint8_t> bytes = dir.ReadFile("log");
    return std::string(bytes.begin(), bytes.end());
  }
  void Send(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) midi->Send(b);
  }
  std::vector<uint8_t> Receive() {
    uint8_t buffer[16384];
    const size_t n = midi->Receive(buffer, sizeof buffer);
    return {buffer, buffer + n};
  }

  TempDir dir;
  // Owned by midi, so it dangles once midi is reset. Members are destroyed in reverse order, so
  // midi goes first and can still write its pending line while dir exists.
  ScriptedInstrument* instrument;
  std::unique_ptr<LoggedConnection> midi;
};

TEST(MidiLog, WritesEachMessageWhenItIsComplete) {
  LogRig rig;
  rig.Send(Bytes({0xF0, 0x43, 0x10}));
  EXPECT_EQ(rig.Log(), "");
  rig.instrument->Reply(Bytes({0xF8, 0xFE, 0x0A}));
  EXPECT_EQ(rig.Receive(), Bytes({0xF8, 0xFE, 0x0A}));
  // The received FE gets no line, though a sent one does below. The 0A is data without a status,
  // so it waits.
  EXPECT_EQ(rig.Log(), "< F8\n");
  rig.Send(Bytes({0x03, 0x7A, 0x5C, 0xF7, 0xFE}));
  // The two directions are framed apart: the 0A that arrived in the middle of the sent message
  // does not end up in its line.
  EXPECT_EQ(rig.Log(), "< F8\n> F0 43 10 03 7A 5C F7\n> FE\n");
  rig.midi.reset();
  // Destroying the connection writes what is still pending, here the lone 0A.
  EXPECT_EQ(rig.Log(), "< F8\n> F0 43 10 03 7A 5C F7\n> FE\n< 0A\n");
}

TEST(MidiLog, WritesAWholeDumpAsOneLine) {
  LogRig rig;
  std::vector<uint8_t> dump = Bytes({0xF0, 0x43, 0x00, 0x0B, 0x01, 0x3C});
  // Six header bytes, 189 filler bytes and the F7 make 196 in all, which fits the buffer of
  // Receive() in one call.
  dump.resize(195, 0x2D);
  dump.push_back(0xF7);
  rig.instrument->Reply(dump);
  EXPECT_EQ(rig.Receive().size(), dump.size());
  std::string line = "< F0 43 00 0B 01 3C";
  for (size_t i = 6; i < 195; ++i) line += " 2D";
  EXPECT_EQ(rig.Log(), line + " F7\n");
}

TEST(MidiLog, AppendsToWhatTheFileHolds) {
  TempDir dir;
  dir.WriteFile("log", Bytes({'<', ' ', 'F', '8', '\n'}));
  {
    LoggedConnection midi(std::make_unique<ScriptedInstrument>(), OpenMidiLog(dir.PathOf("log")));
    midi.Send(0xFC);
  }
  const std::vector<uint8_t> bytes = dir.ReadFile("log");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "< F8\n> FC\n");
}

TEST(MidiLog, AFileThatCannotBeOpenedEndsTheProgram) {
  TempDir dir;
  const std::string path = dir.PathOf("no-such-dir/log");
  ProgramExit e = ExitOf([&] { OpenMidiLog(path); });
  EXPECT_EQ(e.status(), exit_status::kCannotCreate);
  EXPECT_STREQ(e.what(),
               ("rx11: cannot open MIDI log " + path + ": No such file or directory").c_str());
}

// Opening a FIFO for writing normally waits for a reader. The expected text is that of ENXIO,
// which a non-blocking open gives when there is none.
TEST(MidiLog, AFifoThatNobodyReadsIsRefusedAtOnce) {
  TempDir dir;
  const std::string path = dir.PathOf("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  ProgramExit e = ExitOf([&] { OpenMidiLog(path); });
  EXPECT_EQ(e.status(), exit_status::kCannotCreate);
  EXPECT_STREQ(e.what(),
               ("rx11: cannot open MIDI log " + path + ": No such device or address").c_str());
}

TEST(MidiLog, AFailedWriteEndsTheProgramButNotWhileItEnds) {
  {
    // /dev/full opens like any file but fails each write with ENOSPC, so the error shows at the
    // first complete message and not at opening.
    LoggedConnection midi(std::make_unique<ScriptedInstrument>(), OpenMidiLog("/dev/full"));
    ProgramExit e = ExitOf([&] { midi.Send(0xF8); });
    EXPECT_EQ(e.status(), exit_status::kMidiFailed);
    EXPECT_STREQ(e.what(), "rx11: cannot write the MIDI log /dev/full: No space left on device");
    // Left incomplete: the connection goes with a line the log cannot take.
    midi.Send(0xF0);
  }
}

// SIGPIPE ignored, as the program has it, while it lives.
class NoSigpipe {
 public:
  NoSigpipe() { saved_ = signal(SIGPIPE, SIG_IGN); }
  ~NoSigpipe() { signal(SIGPIPE, saved_); }
  NoSigpipe(const NoSigpipe&) = delete;
  NoSigpipe& operator=(const NoSigpipe&) = delete;

 private:
  sighandler_t saved_;
};

// A log on a FIFO whose reader goes away, or stops reading with a page of the FIFO full: the
// write that cannot go fails at once (an alarm kills a test whose write blocks).
TEST(MidiLog, AFifoWhoseReaderGoesOrStopsReadingEndsTheProgram) {
  struct Case {
    const char* name;
    bool reader_stays;
    const char* reason;
  };
  for (const Case& c : {Case{"reader gone", false, "Broken pipe"},
                        Case{"reader stalled", true, "its reader stopped reading"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.PathOf("fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The reader has to be open before the log, which refuses a FIFO without one. O_NONBLOCK lets
    // this open return although there is no writer yet.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // 10000 lines of "> F8" with a newline are 50000 bytes, which would fit in the usual 64 KiB
    // pipe; with 4096 bytes, about 819 lines fill it.
    ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    LoggedConnection midi(std::make_unique<ScriptedInstrument>(), OpenMidiLog(path));
    // Closed only now, so that opening the log succeeds and the failure falls on a write.
    if (!c.reader_stays) close(reader);
    NoSigpipe no_sigpipe;
    alarm(10);
    const ProgramExit e = ExitOf([&] {
      for (int i = 0; i < 10000; ++i) midi.Send(0xF8);
    });
    alarm(0);
    EXPECT_EQ(e.status(), exit_status::kMidiFailed);
    EXPECT_EQ(std::string(e.what()), "rx11: cannot write the MIDI log " + path + ": " + c.reason);
    if (c.reader_stays) close(reader);
  }
}

TEST(MidiLog, PassesTheProgramsEndOn) {
  LogRig rig;
  int finished = 0;
  rig.instrument->on_finish = [&finished] { ++finished; };
  rig.midi->Finish();
  EXPECT_EQ(finished, 1);
}

TEST(MidiLog, PassesTheConnectionsScheduleOn) {
  TempDir dir;
  FakeClock clock;
  LoggedConnection midi(MakeSimulatedRx11(clock, false), OpenMidiLog(dir.PathOf("log")));
  EXPECT_EQ(midi.Name(), "sim");
  EXPECT_EQ(midi.NextArrival(), std::nullopt);
  for (uint8_t b : Bytes({0xF0, 0x43, 0x20, 0x0B, 0xF7})) midi.Send(b);
  // The fake clock has not moved, so a reply that is due at once is due at exactly Now(); before
  // the message nothing was scheduled.
  EXPECT_EQ(midi.NextArrival(), clock.Now());
}

}  // namespace
}  // namespace rx11
