#include "platform/connection/stack/midi_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_exit.h"

namespace rx11 {
namespace {

const std::vector<std::string> kPorts = {"system:midi_playback_1", "rx11 peer:in", "synth:in",
                                         "synth 2:in"};

TEST(MatchPort, PicksThePortTheTextNames) {
  struct Case {
    std::string text;
    unsigned port;
  };
  const std::vector<Case> cases = {
      {"peer", 1},          // a unique part of a name
      {"rx11 peer:in", 1},  // the whole name
      {"synth:in", 2},      // a whole name that is also part of none other
      {"0", 0},             // a number counts from 0
      {"3", 3},
      {"playback", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MatchPort(kPorts, c.text, "jack:" + c.text, "to send to"), c.port);
  }
}

TEST(MatchPort, AWholeNameWinsOverNamesThatContainIt) {
  EXPECT_EQ(MatchPort({"synth 2", "synth"}, "synth", "jack:synth", "to send to"), 1u);
}

TEST(MatchPort, EmptyTextPicksTheOnlyPort) {
  EXPECT_EQ(MatchPort({"peer:in"}, "", "jack:", "to send to"), 0u);
}

// The message a refused match ends the program with; fails the test when it does not end it.
std::string Refusal(const std::vector<std::string>& names, const std::string& text) {
  try {
    MatchPort(names, text, "jack:" + text, "to send to");
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
    return e.what();
  }
  ADD_FAILURE() << "no refusal for '" << text << "'";
  return "";
}

TEST(MatchPort, RefusesWithTheCandidates) {
  struct Case {
    std::vector<std::string> names;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {kPorts, "drum",
       "rx11: cannot open MIDI device jack:drum: no port to send to has \"drum\" in its name; "
       "the ports to send to are 0 \"system:midi_playback_1\", 1 \"rx11 peer:in\", "
       "2 \"synth:in\", 3 \"synth 2:in\""},
      {kPorts, ":in",
       "rx11: cannot open MIDI device jack::in: 3 ports to send to have \":in\" in their names: "
       "1 \"rx11 peer:in\", 2 \"synth:in\", 3 \"synth 2:in\"; name one of them fully"},
      {kPorts, "4",
       "rx11: cannot open MIDI device jack:4: there is no port to send to numbered 4; "
       "the ports to send to are 0 \"system:midi_playback_1\", 1 \"rx11 peer:in\", "
       "2 \"synth:in\", 3 \"synth 2:in\""},
      {{},
       "peer",
       "rx11: cannot open MIDI device jack:peer: no port to send to has \"peer\" in its name; "
       "there are no ports to send to"},
      {{}, "", "rx11: cannot open MIDI device jack:: there are no ports to send to"},
      {{"a:in", "b:in"},
       "",
       "rx11: cannot open MIDI device jack:: there are 2 ports to send to: 0 \"a:in\", "
       "1 \"b:in\"; name one of them"},
      {{"a:in"},
       "99999999999999999999",
       "rx11: cannot open MIDI device jack:99999999999999999999: there is no port to send to "
       "numbered 99999999999999999999; the ports to send to are 0 \"a:in\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Refusal(c.names, c.text), c.message);
  }
}

TEST(PortLines, ThePortsToListenToThenThePortsToSendTo) {
  struct Case {
    StackPorts ports;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{{}, {}}, {"jack: no ports"}},
      {{{"synth:in"}, {}}, {"jack:synth:in (out)"}},
      {{{}, {"keys:out"}}, {"jack:keys:out (in)"}},
      {{{"b:in", "a:in"}, {"b:out"}}, {"jack:b:out (in)", "jack:b:in (out)", "jack:a:in (out)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortLines("jack", c.ports), c.lines);
  }
}

// What --list-midi shows at each place is the port that --midi opens by that number, each way.
TEST(ChoosePorts, TheNumberOfAListedPortOpensIt) {
  const StackPorts ports = {{"system:playback_1", "rx11 peer:in", "synth:in"},
                            {"system:capture_1", "rx11 peer:out", "synth:out"}};
  const std::vector<std::string> lines = PortLines("jack", ports);
  ASSERT_EQ(lines.size(), 6u);
  for (unsigned n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const PortChoice choice = ChoosePorts(ports, std::to_string(n), "jack:" + std::to_string(n));
    EXPECT_EQ(lines[n], "jack:" + ports.from[choice.from] + " (in)");
    EXPECT_EQ(lines[3 + n], "jack:" + ports.to[choice.to] + " (out)");
  }
}

TEST(ChoosePorts, PicksOnePortEachWayByTheSameText) {
  const StackPorts ports = {{"drums:in", "synth:in"}, {"synth:out", "drums:out"}};
  const PortChoice choice = ChoosePorts(ports, "drums", "jack:drums");
  EXPECT_EQ(ports.to[choice.to], "drums:in");
  EXPECT_EQ(ports.from[choice.from], "drums:out");
}

TEST(ChoosePorts, ARefusalSaysWhichWayFoundNoPort) {
  struct Case {
    StackPorts ports;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"drums:in"}, {}},
       "rx11: cannot open MIDI device jack:drums: no port to listen to has \"drums\" in its name; "
       "there are no ports to listen to"},
      {{{}, {"drums:out"}},
       "rx11: cannot open MIDI device jack:drums: no port to send to has \"drums\" in its name; "
       "there are no ports to send to"},
      {{{}, {}},
       "rx11: cannot open MIDI device jack:drums: no port to send to has \"drums\" in its name; "
       "there are no ports to send to"},
  };
  for (const Case& c : cases) {
    try {
      ChoosePorts(c.ports, "drums", "jack:drums");
      ADD_FAILURE() << "no refusal for " << c.message;
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace rx11
