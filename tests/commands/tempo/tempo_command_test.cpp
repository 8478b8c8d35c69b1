#include "commands/tempo/tempo_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "support/exit_of.h"
#include "support/fake_sleeper.h"
#include "support/resolved.h"
#include "support/rig.h"

namespace rx11 {
namespace {

using testing::ExitOf;
using testing::FakeSleeper;
using testing::Resolved;
using testing::Rig;
using namespace std::chrono_literals;

// `clock --bpm` on the rig, its instants those of the fake sleeper, which also brings the keys
// and signals a test schedules.
class TempoCommandTest : public ::testing::Test {
 protected:
  // Through the dispatch, which gives clock --bpm to the tempo clock.
  int Run(const Invocation& inv) { return RunCommand(inv, place); }

  Rig r;
  std::ostringstream out;
  std::ostringstream err;
  NoProgress progress;
  CommandPlace place{r.pc.files,
                     out,
                     err,
                     progress,
                     [this]() -> Pc& { return r.pc; },
                     [this]() -> Waiter& { return r.waiter; },
                     [] { return std::string("2026-12-31 09:45"); },
                     [this]() -> DeadlineSleeper& { return sleeper; }};
  FakeSleeper sleeper{r.clock};
};

TEST_F(TempoCommandTest, TheTempoClockRunsItsBeatsAndSaysWhatWent) {
  EXPECT_EQ(Run(Resolved({"clock", "--bpm", "150.0", "--beats", "3", "--start"})), 0);
  EXPECT_EQ(r.instrument.sent.size(), 1u + 72 + 1);
  EXPECT_EQ(r.instrument.sent.front(), 0xFA);
  EXPECT_EQ(r.instrument.sent.back(), 0xFC);
  EXPECT_EQ(err.str(),
            "rx11: sent Start, 72 timing clocks (3 beats) at 150.0 BPM and Stop to the RX11\n");
}

// Ctrl-C, SIGTERM, SIGHUP, Ctrl-\ (SIGQUIT), SIGUSR1 and SIGALRM alike.
TEST_F(TempoCommandTest, ASignalEndsTheTempoClockWithTheStopItOwes) {
  for (int status : {130, 143, 129, 131, 138, 142}) {
    SCOPED_TRACE(status);
    r.instrument.sent.clear();
    // At 120 BPM clock k is at k × 20.83 ms: the signal comes after clock 30.
    sleeper.Signal(r.clock.Now() + 630ms, status);
    const ProgramExit e = ExitOf([&] { Run(Resolved({"clock", "--bpm", "120", "--start"})); });
    EXPECT_EQ(e.status(), status);
    EXPECT_EQ(std::string(e.what()),
              "rx11: stopped after 31 timing clocks (1 beat and 7 clocks) at 120 BPM; sent Stop");
    EXPECT_EQ(r.instrument.sent.size(), 1u + 31 + 1);
    EXPECT_EQ(r.instrument.sent.back(), 0xFC);
  }
  // Without --start nothing is owed.
  r.instrument.sent.clear();
  sleeper.Signal(r.clock.Now() + 50ms, 130);
  const ProgramExit e = ExitOf([&] { Run(Resolved({"clock", "--bpm", "120"})); });
  EXPECT_EQ(std::string(e.what()),
            "rx11: stopped after 3 timing clocks (0 beats and 3 clocks) at 120 BPM");
  EXPECT_EQ(r.instrument.sent, std::vector<uint8_t>(3, 0xF8));
}

// The space bar's Stop is the one the instrument is owed: `q` then sends no second one.
TEST_F(TempoCommandTest, QuittingAPausedClockSendsNoSecondStop) {
  const Time began = r.clock.Now();
  sleeper.Type(began + 30ms, " ");  // after clock 1
  sleeper.Type(began + 500ms, "q");
  const ProgramExit e = ExitOf([&] { Run(Resolved({"clock", "--bpm", "120", "--start"})); });
  EXPECT_EQ(e.status(), 130);
  EXPECT_EQ(std::string(e.what()),
            "rx11: stopped after 2 timing clocks (0 beats and 2 clocks) at 120 BPM");
  EXPECT_EQ(r.instrument.sent, (std::vector<uint8_t>{0xFA, 0xF8, 0xF8, 0xFC}));
}

}  // namespace
}  // namespace rx11
