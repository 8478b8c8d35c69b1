/*
 * Runs the control commands through the dispatch against a scripted instrument and compares the
 * bytes it heard, the line on the error stream and the exit status. The fixture counts how often a
 * command asks for the MIDI side, which lets a test show that a dry run or a bad setup file
 * stopped before that point. It also notes the clock at each F0, to measure the pauses. Tests that
 * run several commands on one fixture clear the heard bytes and the streams between runs, but the
 * count goes on.
 */
#include "commands/control/control_commands.h"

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
using testing::Hex;
using testing::Resolved;
using testing::Rig;
using namespace std::chrono_literals;

// A command run on the rig: the instrument hears what it sends; the times at which each message
// began are kept.
class ControlCommandTest : public ::testing::Test {
 protected:
  ControlCommandTest() {
    // Only F0 is timed, so Start, Stop or a song select leaves no entry in starts.
    r.instrument.on_send = [this](uint8_t byte) {
      if (byte == 0xF0) starts.push_back(r.clock.Now());
    };
  }

  // Through the dispatch, which gives clock --bpm to the tempo clock.
  int Run(const Invocation& inv) { return RunCommand(inv, place); }

  // The messages the instrument heard, one a line as the MIDI log writes them.
  std::string Heard() const {
    // A message runs from its first byte up to the next byte of F0 or above, so FA stands alone
    // and F3 09 stays together. For F0 43 12 03 7E 00 F7 the scan stops at the F7, index 6, and
    // the extra step takes it in. That step does not look at the end of the data, so each F0 heard
    // must have its F7.
    std::string lines;
    for (size_t i = 0; i < r.instrument.sent.size();) {
      size_t end = i + 1;
      while (end < r.instrument.sent.size() && r.instrument.sent[end] < 0xF0) ++end;
      if (r.instrument.sent[i] == 0xF0) ++end;  // F7 closes it
      lines += "> " + Hex({r.instrument.sent.begin() + i, r.instrument.sent.begin() + end}) + "\n";
      i = end;
    }
    return lines;
  }

  Rig r;
  std::ostringstream out;
  std::ostringstream err;
  NoProgress progress;
  int opened = 0;  // how often the command asked for the MIDI side
  std::vector<Time> starts;
  // The references bind to members declared above, so the order of declaration matters. The
  // sleeper is declared below, but its lambda touches it only when a command asks, after the
  // fixture is built.
  CommandPlace place{r.pc.files,
                     out,
                     err,
                     progress,
                     [this]() -> Pc& {
                       ++opened;
                       return r.pc;
                     },
                     [this]() -> Waiter& { return r.waiter; },
                     [] { return std::string("2026-12-31 09:45"); },
                     [this]() -> DeadlineSleeper& { return sleeper; }};
  FakeSleeper sleeper{r.clock};
};

TEST_F(ControlCommandTest, SetSendsTheBreakThenItsChangesPauseApart) {
  EXPECT_EQ(Run(Resolved({"set", "drum", "all", "note", "36", "--channel", "3", "--pause", "250"})),
            0);
  // Channel 3 goes out as 2, the low digit of 12. The drums take 10 to 1F in order, and note 36 is
  // 24 in hex.
  std::string expected = "> F0 43 12 03 7E 00 F7\n";
  for (int drum = 0; drum < 16; ++drum) {
    expected +=
        "> " + Hex({0xF0, 0x43, 0x12, 0x03, static_cast<uint8_t>(0x10 + drum), 0x24, 0xF7}) + "\n";
  }
  EXPECT_EQ(Heard(), expected);
  // The break and 16 changes make 17 starts. The pause is measured from start to start, and the
  // break is followed by one as well.
  ASSERT_EQ(starts.size(), 17u);
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 250ms) << i;
  EXPECT_EQ(err.str(),
            "rx11: sent the break and 16 parameter changes on system-exclusive channel 3 to the "
            "RX11\n");
  EXPECT_EQ(out.str(), "");
}

TEST_F(ControlCommandTest, ADryRunPrintsWhatARunSendsAndOpensNothing) {
  // The file reads "volume 9", then "drum p pan 15".
  r.dir.WriteFile("kit.setup", {'v', 'o', 'l', 'u', 'm', 'e', ' ', '9', '\n', 'd', 'r', 'u',
                                'm', ' ', 'p', ' ', 'p', 'a', 'n', ' ', '1',  '5', '\n'});
  const std::vector<std::vector<std::string>> commands = {
      {"set", "instrument", "SD2", "HI-TUNE-5"},
      {"set", "metronome", "31", "accented", "--channel", "16"},
      {"apply", "kit.setup", "--channel", "2"},
      {"start"},
      {"stop"},
      {"continue"},
      {"clock"},
      {"song", "7"},
      {"break", "--channel", "$10"},
  };
  // Each command runs for real first, and what the instrument heard then is what the dry run has
  // to print.
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front());
    r.instrument.sent.clear();
    out.str("");
    err.str("");
    EXPECT_EQ(Run(Resolved(args)), 0);
    const std::string sent = Heard();
    // Earlier rounds have already raised the count, so the dry run is held to its value here and
    // not to zero.
    const int opens = opened;
    std::vector<std::string> dry = args;
    dry.push_back("--dry-run");
    r.instrument.sent.clear();
    const std::string said = err.str();
    err.str("");
    EXPECT_EQ(Run(Resolved(dry)), 0);
    EXPECT_EQ(out.str(), sent);
    EXPECT_EQ(opened, opens) << "a dry run opens no device";
    EXPECT_TRUE(r.instrument.sent.empty());
    // "rx11: sent " is 11 characters, and 12 leaves off the newline too. From "rx11: sent Start
    // (FA) to the RX11" this keeps "Start (FA) to the RX11".
    EXPECT_EQ(err.str(), "rx11: dry run: would send " + said.substr(11, said.size() - 12) +
                             "; nothing sent\n");
  }
}

TEST_F(ControlCommandTest, RealTimeWordsSendTheMainMenusBytesAndNoBreak) {
  struct Case {
    std::vector<std::string> args;
    const char* heard;
    const char* said;
  };
  // Heard is compared whole, so a break sent ahead of a real-time byte would fail the case.
  // Channel 16 goes out as F, giving 1F.
  const Case cases[] = {
      {{"start"}, "> FA\n", "rx11: sent Start (FA) to the RX11\n"},
      {{"stop"}, "> FC\n", "rx11: sent Stop (FC) to the RX11\n"},
      {{"continue"}, "> FB\n", "rx11: sent Continue (FB) to the RX11\n"},
      {{"clock"}, "> F8\n", "rx11: sent a timing clock (F8) to the RX11\n"},
      {{"song", "0"}, "> F3 00\n", "rx11: sent song select 0 (F3 00) to the RX11\n"},
      {{"song", "$9"}, "> F3 09\n", "rx11: sent song select 9 (F3 09) to the RX11\n"},
      {{"break", "--channel", "16"},
       "> F0 43 1F 03 7E 00 F7\n",
       "rx11: sent the system-exclusive break on system-exclusive channel 16 to the RX11\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    r.instrument.sent.clear();
    err.str("");
    EXPECT_EQ(Run(Resolved(c.args)), 0);
    EXPECT_EQ(Heard(), c.heard);
    EXPECT_EQ(err.str(), c.said);
  }
  r.instrument.sent.clear();
  err.str("");
  EXPECT_EQ(Run(Resolved({"-q", "start"})), 0);
  EXPECT_EQ(Heard(), "> FA\n");
  EXPECT_EQ(err.str(), "") << "-q silences the line";
}

TEST_F(ControlCommandTest, ASetupFileThatIsNotRightSendsNothingAndOpensNothing) {
  // The first line is good and the second is not. That nothing is sent shows the whole file is
  // checked before the first line is acted on.
  r.dir.WriteFile("kit.setup", {'v', 'o', 'l', 'u', 'm', 'e', ' ', '9', '\n', 'x', '\n'});
  for (const char* name : {"kit.setup", "missing.setup"}) {
    SCOPED_TRACE(name);
    const ProgramExit e = ExitOf([&] { Run(Resolved({"apply", name})); });
    EXPECT_EQ(e.status(), std::string(name) == "kit.setup" ? 65 : 66);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(r.instrument.sent.empty());
    EXPECT_EQ(err.str(), "");
  }
}

TEST_F(ControlCommandTest, ASignalStopsBetweenTwoMessagesAndSaysHowManyWent) {
  r.dir.WriteFile("kit.setup",
                  {'d', 'r', 'u', 'm', ' ', 'a', 'l', 'l', ' ', 'p', 'a', 'n', ' ', '8', '\n'});
  // SIGTERM in the pause after the third message.
  r.waiter.on_park = [&] {
    // Each message here is 7 bytes, so 21 bytes means the third has gone and the fourth has not
    // begun. The break counts as the first of the 17, with 16 drums after it.
    if (r.instrument.sent.size() == 3 * 7) Fail(128 + 15, "");
  };
  const ProgramExit e = ExitOf([&] { Run(Resolved({"apply", "kit.setup"})); });
  EXPECT_EQ(e.status(), 143);
  EXPECT_EQ(std::string(e.what()), "rx11: interrupted after 3 of 17 messages");
  EXPECT_EQ(r.instrument.sent.size(), 3u * 7) << "three whole messages and nothing of a fourth";
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace rx11
