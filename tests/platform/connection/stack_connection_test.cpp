/*
 * Checks how a device text is split into a sound stack and the text that goes with it, and what
 * listing and opening ports do when no JACK server can be found. The parsing cases are a plain
 * table. The others run under a fixture that sets the server name in the environment first, so the
 * call under test must come after its SetUp.
 */
#include "platform/connection/stack_connection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/program_exit.h"

namespace rx11 {
namespace {

using Stack = StackDevice::Stack;

// A prefix counts only in lower case and with its colon, so "jack" and "JACK:x" name no stack. The
// text is all that follows the first colon: "jack:a:b" gives "a:b", and "alsa:" gives an empty
// text.
TEST(ParseStackDevice, TellsStacksFromPathsAndSim) {
  struct Case {
    std::string device;
    bool stack;
    Stack which;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"jack:rx11 peer", true, Stack::kJack, "rx11 peer"},
      {"alsa:", true, Stack::kAlsa, ""},
      {"coremidi:IAC", false, {}, ""},
      {"jack:a:b", true, Stack::kJack, "a:b"},
      {"sim", false, {}, ""},
      {"/dev/snd/midiC1D0", false, {}, ""},
      {"JACK:x", false, {}, ""},
      {"jack", false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const auto parsed = ParseStackDevice(c.device);
    ASSERT_EQ(parsed.has_value(), c.stack);
    if (!parsed) continue;
    EXPECT_EQ(parsed->stack, c.which);
    EXPECT_EQ(parsed->text, c.text);
  }
}

// A JACK server name that no server has, so that these tests find none running.
class NoJackServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs side by side from sharing a name.
    const std::string name = "rx11-unit-none-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  }
  void TearDown() override { unsetenv("JACK_DEFAULT_SERVER"); }
};

TEST_F(NoJackServer, TheListSaysSoInOneLine) {
  const std::vector<std::string> lines = ListMidiPorts();
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), "jack: not available: no JACK server is running"), 1);
  // Counting by prefix too shows that no other jack line, such as one for a port, stands beside
  // the message.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("jack:"); }),
            1);
}

TEST_F(NoJackServer, OpeningAPortIsRefusedWith69) {
  try {
    OpenStackConnection("jack:peer", StackDevice{Stack::kJack, "peer"}, true, "peer");
    FAIL() << "opened a port with no server";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
    EXPECT_STREQ(e.what(), "rx11: cannot open MIDI device jack:peer: no JACK server is running");
  }
}

}  // namespace
}  // namespace rx11
