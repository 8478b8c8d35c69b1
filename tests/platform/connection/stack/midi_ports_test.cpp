#include "platform/connection/stack/midi_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_exit.h"

namespace rx11 {
namespace {

// In the order --list-midi shows them, so that each one's number is its index.
const std::vector<std::string> kPorts = {"rx11 peer:in", "synth:in", "synth 2:in",
                                         "system:midi_playback_1"};

TEST(MatchPort, PicksThePortTheTextNames) {
  struct Case {
    std::string text;
    unsigned port;
  };
  const std::vector<Case> cases = {
      {"peer", 0},          // a unique part of a name
      {"rx11 peer:in", 0},  // the whole name
      {"synth:in", 1},      // a whole name that is also part of none other
      {"0", 0},             // a number counts from 0
      {"3", 3},
      {"playback", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MatchPort(kPorts, c.text, "jack:" + c.text, "to send to"), c.port);
  }
}

TEST(MatchPort, AWholeNameWinsOverNamesThatContainIt) {
  struct Case {
    std::vector<std::string> names;
    std::string text;
    unsigned port;
  };
  const std::vector<Case> cases = {
      {{"synth 2", "synth"}, "synth", 1},
      {{"peer:in", "peer:in2"}, "peer:in", 0},
      {{"synth:in 2", "synth:in"}, "synth:in", 1},
      {{"synth:in 128:0", "synth:in 128:01"}, "synth:in 128:0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MatchPort(c.names, c.text, "jack:" + c.text, "to send to"), c.port);
  }
}

// RtMidi names an ALSA port "CLIENT:PORT C:P", C and P its client's and its own numbers.
TEST(MatchPort, AnAlsaPortIsOfTheClientBeforeItsFirstColon) {
  const std::vector<std::string> ports = {"Midi Through:Midi Through Port-0 14:0", "synth:in 128:0",
                                          "synth 2:in 129:0"};
  EXPECT_EQ(ClientOf(ports[0]), "Midi Through");
  EXPECT_EQ(MatchPort(ports, "synth", "alsa:synth", "to send to"), 1u)
      << "not refused because \"synth 2:in 129:0\" holds the name too";
  EXPECT_EQ(MatchPort(ports, "Midi Through", "alsa:Midi Through", "to send to"), 0u);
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
       "the ports to send to are 0 \"rx11 peer:in\", 1 \"synth:in\", 2 \"synth 2:in\", "
       "3 \"system:midi_playback_1\""},
      {kPorts, ":in",
       "rx11: cannot open MIDI device jack::in: 3 ports to send to have \":in\" in their names: "
       "0 \"rx11 peer:in\", 1 \"synth:in\", 2 \"synth 2:in\"; name one of them fully"},
      {kPorts, "4",
       "rx11: cannot open MIDI device jack:4: there is no port to send to numbered 4; "
       "the ports to send to are 0 \"rx11 peer:in\", 1 \"synth:in\", 2 \"synth 2:in\", "
       "3 \"system:midi_playback_1\""},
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

TEST(MatchPort, AClientsNamePicksItsOnePort) {
  const std::vector<std::string> ports = {"drums 2:in", "drums:in", "synth:in", "synth:in 2"};
  EXPECT_EQ(MatchPort(ports, "drums", "jack:drums", "to send to"), 1u)
      << "not refused because \"drums 2:in\" holds the name too";
  EXPECT_EQ(Refusal(ports, "synth"),
            "rx11: cannot open MIDI device jack:synth: the client \"synth\" has 2 ports to send "
            "to: 2 \"synth:in\", 3 \"synth:in 2\"; name one of them fully");
}

// --list-midi groups the ports by client, in the order of the clients' names, and numbers them
// as it lists them: a port's number is its place among the ports of its direction there.
TEST(MatchPort, NumbersCountInTheListedOrder) {
  const std::vector<std::string> ports = {"system:playback_1", "a2j:synth", "system:playback_2"};
  EXPECT_EQ(ListedOrder(ports), (std::vector<unsigned>{1, 0, 2}));
  EXPECT_EQ(MatchPort(ports, "0", "jack:0", "to send to"), 1u);
  EXPECT_EQ(MatchPort(ports, "1", "jack:1", "to send to"), 0u);
  EXPECT_EQ(MatchPort(ports, "2", "jack:2", "to send to"), 2u);
  EXPECT_EQ(Refusal(ports, "play"),
            "rx11: cannot open MIDI device jack:play: 2 ports to send to have \"play\" in their "
            "names: 1 \"system:playback_1\", 2 \"system:playback_2\"; name one of them fully");
}

TEST(PortLines, EachClientThenItsPortsToListenToAndToSendTo) {
  struct Case {
    StackPorts ports;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{{}, {}}, {"jack: no ports"}},
      {{{"synth:in"}, {}}, {"jack:synth", "  jack:synth:in (out)"}},
      {{{}, {"keys:out"}}, {"jack:keys", "  jack:keys:out (in)"}},
      {{{"b:in", "a:in", "b:in 2"}, {"b:out"}},
       {"jack:a", "  jack:a:in (out)", "jack:b", "  jack:b:out (in)", "  jack:b:in (out)",
        "  jack:b:in 2 (out)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortLines("jack", c.ports), c.lines);
  }
  EXPECT_EQ(PortLines("alsa", {{"Midi Through:Midi Through Port-0 14:0", "synth:in 128:0"},
                               {"synth:out 129:0", "Midi Through:Midi Through Port-0 14:0"}}),
            (std::vector<std::string>{
                "alsa:Midi Through", "  alsa:Midi Through:Midi Through Port-0 14:0 (in)",
                "  alsa:Midi Through:Midi Through Port-0 14:0 (out)", "alsa:synth",
                "  alsa:synth:out 129:0 (in)", "  alsa:synth:in 128:0 (out)"}));
}

// The port lines of one direction, in the order --list-midi shows them.
std::vector<std::string> Direction(const std::vector<std::string>& lines, const std::string& end) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.ends_with(end)) found.push_back(line);
  }
  return found;
}

// What --list-midi shows at each place is the port that --midi opens by that number, each way.
TEST(ChoosePorts, TheNumberOfAListedPortOpensIt) {
  const StackPorts ports = {{"system:playback_1", "rx11 peer:in", "synth:in", "a2j:in"},
                            {"system:capture_1", "rx11 peer:out", "synth:out", "a2j:out"}};
  const std::vector<std::string> lines = PortLines("jack", ports);
  const std::vector<std::string> in = Direction(lines, " (in)");
  const std::vector<std::string> out = Direction(lines, " (out)");
  ASSERT_EQ(in.size(), 4u);
  ASSERT_EQ(out.size(), 4u);
  for (unsigned n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    const std::string text = std::to_string(n);
    const PortChoice choice = ChoosePorts(ports, {text, text}, "jack:" + text);
    ASSERT_TRUE(choice.from);
    EXPECT_EQ(in[n], "  jack:" + ports.from[*choice.from] + " (in)");
    EXPECT_EQ(out[n], "  jack:" + ports.to[*choice.to] + " (out)");
  }
}

TEST(ChoosePorts, PicksOnePortEachWayByTheSameText) {
  const StackPorts ports = {{"drums:in", "synth:in"}, {"synth:out", "drums:out"}};
  const PortChoice choice = ChoosePorts(ports, {"drums", "drums"}, "jack:drums");
  EXPECT_EQ(ports.to[*choice.to], "drums:in");
  ASSERT_TRUE(choice.from);
  EXPECT_EQ(ports.from[*choice.from], "drums:out");
}

TEST(ChoosePorts, ThePortToListenToByATextOfItsOwn) {
  const StackPorts ports = {{"drums:in", "bridge:playback"}, {"bridge:capture", "synth:out"}};
  const PortChoice choice = ChoosePorts(ports, {"drums", "bridge:capture"}, "jack:drums");
  EXPECT_EQ(ports.to[*choice.to], "drums:in");
  ASSERT_TRUE(choice.from);
  EXPECT_EQ(ports.from[*choice.from], "bridge:capture");
}

// An application with one client for each direction, as RtMidi opens them: on JACK the second
// client asks for the name that the first has taken and is given it with "-01" after it; on
// ALSA both have the same name.
TEST(ChoosePorts, AClientsNameReachesTheApplicationsClientForTheOtherDirection) {
  struct Case {
    StackPorts ports;
    std::string to;
    std::string from;
  };
  const std::vector<Case> cases = {
      {{{"system:midi_playback_1", "synthapp:in"}, {"system:midi_capture_1", "synthapp-01:out"}},
       "synthapp:in",
       "synthapp-01:out"},
      {{{"synthapp-01:in"}, {"synthapp:out"}}, "synthapp-01:in", "synthapp:out"},
      // The renamed client is the one meant, not another whose name holds the text.
      {{{"synthapp:in", "synthapp 2:in"}, {"synthapp 2:out", "synthapp-01:out"}},
       "synthapp:in",
       "synthapp-01:out"},
      // Another copy of the application has both its clients renamed: the first copy's own
      // port comes first.
      {{{"synthapp-02:in", "synthapp:in"}, {"synthapp-01:out", "synthapp-03:out", "synthapp:out"}},
       "synthapp:in",
       "synthapp:out"},
      {{{"Midi Through:Midi Through Port-0 14:0", "synthapp:in 128:0", "synthapp 2:in 130:0"},
        {"Midi Through:Midi Through Port-0 14:0", "synthapp:out 129:0", "synthapp 2:out 130:1"}},
       "synthapp:in 128:0",
       "synthapp:out 129:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const PortChoice choice = ChoosePorts(c.ports, {"synthapp", "synthapp"}, "jack:synthapp");
    EXPECT_EQ(c.ports.to[*choice.to], c.to);
    ASSERT_TRUE(choice.from);
    EXPECT_EQ(c.ports.from[*choice.from], c.from);
  }
}

// The message ChoosePorts ends the program with; fails the test when it does not end it.
std::string ChoiceRefusal(const StackPorts& ports, const std::string& text) {
  try {
    ChoosePorts(ports, {text, text}, "jack:" + text);
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
    return e.what();
  }
  ADD_FAILURE() << "no refusal for '" << text << "'";
  return "";
}

TEST(ChoosePorts, OnlyOneRenamedPortStandsForTheClient) {
  struct Case {
    StackPorts ports;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"synthapp:in", "synthapp-02:in"}, {"synthapp-03:out", "synthapp-01:out"}},
       "rx11: cannot open MIDI device jack:synthapp: the client \"synthapp\" has no port to "
       "listen to and the clients named \"synthapp-NN\" have 2: 0 \"synthapp-01:out\", "
       "1 \"synthapp-03:out\"; name one of them fully"},
      {{{"synthapp:in"}, {"synthapp-01:out", "synthapp-01:out 2"}},
       "rx11: cannot open MIDI device jack:synthapp: the client \"synthapp\" has no port to "
       "listen to and the clients named \"synthapp-NN\" have 2: 0 \"synthapp-01:out\", "
       "1 \"synthapp-01:out 2\"; name one of them fully"},
      // JACK renames with two digits: these clients are others of their own.
      {{{"synthapp:in"},
        {"synthapp-1:out", "synthapp-001:out", "synthapp-0x:out", "synthapp_01:out"}},
       "rx11: cannot open MIDI device jack:synthapp: 4 ports to listen to have \"synthapp\" in "
       "their names: 0 \"synthapp-001:out\", 1 \"synthapp-0x:out\", 2 \"synthapp-1:out\", "
       "3 \"synthapp_01:out\"; name one of them fully"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoiceRefusal(c.ports, "synthapp"), c.message);
  }
}

// A client that has ports only the other way, and no client renamed after it, is matched as a
// part of the names of the ports this way.
TEST(ChoosePorts, AClientWithNoPortThisWayIsMatchedAsPartOfANameThen) {
  const StackPorts ports = {{"drums:in", "drums 2:in"}, {"drums 2:out", "synth:out"}};
  const PortChoice choice = ChoosePorts(ports, {"drums", "drums"}, "jack:drums");
  EXPECT_EQ(ports.to[*choice.to], "drums:in");
  ASSERT_TRUE(choice.from);
  EXPECT_EQ(ports.from[*choice.from], "drums 2:out");
  EXPECT_EQ(ChoiceRefusal({{"drums:in"}, {"drums 2:out", "drums 3:out"}}, "drums"),
            "rx11: cannot open MIDI device jack:drums: 2 ports to listen to have \"drums\" in "
            "their names: 0 \"drums 2:out\", 1 \"drums 3:out\"; name one of them fully");
}

// A run that only sends needs no port to listen to, nor one that the text picks alone.
TEST(ChoosePorts, ARunThatOnlySendsMatchesThePortToSendToAlone) {
  const StackPorts cases[] = {
      {{"drums:in"}, {}},
      {{"drums:in"}, {"drums:out", "drums:out 2"}},
  };
  for (const StackPorts& ports : cases) {
    const PortChoice choice = ChoosePorts(ports, {"drums", std::nullopt}, "jack:drums");
    EXPECT_EQ(ports.to[*choice.to], "drums:in");
    EXPECT_FALSE(choice.from);
  }
}

// A run that only listens needs no port to send to: the text names the port to listen to, by
// any of the ways a port is named, however many ports there are to send to.
TEST(ChoosePorts, ARunThatOnlyListensMatchesThePortToListenToAlone) {
  struct Case {
    StackPorts ports;
    std::string text;
    std::string from;
  };
  const std::vector<Case> cases = {
      {{{}, {"keyboard:out"}}, "keyboard", "keyboard:out"},
      {{{"keyboard:in", "keyboard:in 2"}, {"keyboard:out"}}, "keyboard", "keyboard:out"},
      {{{}, {"system:capture_1", "keyboard:out"}}, "0", "keyboard:out"},
      {{{}, {"system:capture_1", "keyboard:out"}}, "keyboard:out", "keyboard:out"},
      {{{"keys:in"}, {"keys-01:out"}}, "keys", "keys-01:out"},
      {{{}, {"system:capture_1", "USB Keyboard:out"}}, "Keyb", "USB Keyboard:out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PortChoice choice = ChoosePorts(c.ports, {std::nullopt, c.text}, "jack:" + c.text);
    EXPECT_FALSE(choice.to);
    ASSERT_TRUE(choice.from);
    EXPECT_EQ(c.ports.from[*choice.from], c.from);
  }
}

TEST(ChoosePorts, ARunThatOnlyListensIsRefusedForThePortToListenTo) {
  const std::pair<StackPorts, std::string> cases[] = {
      {{{}, {}},
       "rx11: cannot open MIDI device jack:keyboard: no port to listen to has \"keyboard\" in "
       "its name; there are no ports to listen to"},
      {{{"keyboard:in"}, {"keyboard:out", "keyboard:out 2"}},
       "rx11: cannot open MIDI device jack:keyboard: the client \"keyboard\" has 2 ports to "
       "listen to: 0 \"keyboard:out\", 1 \"keyboard:out 2\"; name one of them fully"},
  };
  for (const auto& [ports, message] : cases) {
    try {
      ChoosePorts(ports, {std::nullopt, "keyboard"}, "jack:keyboard");
      ADD_FAILURE() << "no refusal for " << message;
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
      EXPECT_EQ(e.what(), message);
    }
  }
}

TEST(ChoosePorts, ARefusalSaysWhichWayFoundNoPort) {
  struct Case {
    StackPorts ports;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"drums:in"}, {}},
       "rx11: cannot open MIDI device jack:drums: no port to listen to has \"drums\" in its "
       "name; there are no ports to listen to"},
      {{{}, {"drums:out"}},
       "rx11: cannot open MIDI device jack:drums: no port to send to has \"drums\" in its name; "
       "there are no ports to send to"},
      {{{}, {}},
       "rx11: cannot open MIDI device jack:drums: no port to send to has \"drums\" in its name; "
       "there are no ports to send to"},
  };
  for (const Case& c : cases) {
    try {
      ChoosePorts(c.ports, {"drums", "drums"}, "jack:drums");
      ADD_FAILURE() << "no refusal for " << c.message;
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status(), exit_status::kMidiUnavailable);
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(PortsInUse, BothPortsOrTheOneInUse) {
  EXPECT_EQ(PortsInUse("jack", "drums:in", "drums:out"), "jack: to drums:in, from drums:out");
  EXPECT_EQ(PortsInUse("jack", "drums:in", std::nullopt), "jack: to drums:in");
  EXPECT_EQ(PortsInUse("alsa", std::nullopt, "drums:out"), "alsa: from drums:out");
}

TEST(NoPortToSendTo, IsAFaultOfTheProgramsOwnNamingTheDevice) {
  try {
    NoPortToSendTo("jack:keyboard");
    ADD_FAILURE() << "no end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status(), exit_status::kSoftware);
    EXPECT_STREQ(e.what(),
                 "rx11: MIDI device jack:keyboard has no port to send to: this run only listens");
  }
}

}  // namespace
}  // namespace rx11
