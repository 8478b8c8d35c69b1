/*
 * Lays out device nodes and /proc/asound files under a temporary root and checks how RawMidiNodes
 * finds and names them, one line of text for each node. The second half needs no files: it checks
 * how HwMidiNode turns a name such as hw:1,0 into a node path, a problem to report, or nothing
 * when the name is of another kind.
 */
#include "platform/connection/midi_nodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/fake_file_system.h"

namespace rx11 {
namespace {

// A tree of its own with the nodes and /proc/asound files a test lays out.
struct FakeSystem {
  void Add(const std::string& path, const std::string& text = "") {
    // The parts are joined as strings because path starts with a slash: the / operator of
    // std::filesystem would take it as absolute and drop the root.
    const std::filesystem::path full = dir.path() + path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << text;
  }
  std::vector<std::string> Listing() {
    std::vector<std::string> lines;
    // The root is where the search starts, but the expected lines show paths without it, as on a
    // real system.
    for (const MidiNode& node : RawMidiNodes(dir.path())) lines.push_back(Listed(node));
    return lines;
  }
  testing::TempDir dir;
};

TEST(RawMidiNodes, NamesEachNodeAsTheSystemDoes) {
  FakeSystem sys;
  sys.Add("/dev/snd/midiC1D0");
  sys.Add("/dev/snd/midiC2D1");
  sys.Add("/dev/snd/pcmC0D0p");
  sys.Add("/dev/midi1");
  // The name is the first line of the file for that card and device. /dev/midi1 carries a single
  // number, read as card 1, device 0, so it shares this name with midiC1D0.
  sys.Add("/proc/asound/card1/midi0", "UM-ONE\n\nOutput 0\n  Tx bytes     : 0\n");
  // Blanks around the name are trimmed.
  sys.Add("/proc/asound/card2/midi1", "  MIDISPORT 2x2 MIDI 2  \n");
  // Sorted by path, not in the order added; the pcm node is left out.
  EXPECT_EQ(sys.Listing(), (std::vector<std::string>{
                               "/dev/midi1   UM-ONE (card 1, device 0)",
                               "/dev/snd/midiC1D0   UM-ONE (card 1, device 0)",
                               "/dev/snd/midiC2D1   MIDISPORT 2x2 MIDI 2 (card 2, device 1)",
                           }));
}

TEST(RawMidiNodes, ANodeTheSystemDoesNotNameIsItsPathAlone) {
  FakeSystem sys;
  sys.Add("/dev/snd/midiC3D0");
  sys.Add("/dev/snd/midiC4D0");
  sys.Add("/dev/midiX");
  // Card 4 has no midi0 file, so the card's id serves as the name. Card 3 has neither, and midiX
  // has no card number to look up.
  sys.Add("/proc/asound/card4/id", "Keystation\n");
  EXPECT_EQ(sys.Listing(), (std::vector<std::string>{
                               "/dev/midiX",
                               "/dev/snd/midiC3D0",
                               "/dev/snd/midiC4D0   Keystation (card 4, device 0)",
                           }));
}

TEST(RawMidiNodes, NoneWhereThereAreNone) {
  FakeSystem sys;
  sys.Add("/dev/snd/seq");
  EXPECT_EQ(sys.Listing(), std::vector<std::string>{});
}

TEST(HwMidiNode, AmidisNamesAreTheRawNodeOfTheCardAndDevice) {
  const struct {
    const char* name;
    const char* path;
    const char* problem;
  } cases[] = {
      {"hw:1,0,0", "/dev/snd/midiC1D0", ""},
      {"hw:1,0", "/dev/snd/midiC1D0", ""},
      {"hw:12,3,00", "/dev/snd/midiC12D3", ""},
      {"hw:1,0,1", "",
       "a raw MIDI node reaches subdevice 0 only; the other subdevices are ports of the ALSA "
       "sequencer (alsa:TEXT, see --list-midi)"},
      {"hw:1", "", "a raw MIDI device is hw:CARD,DEVICE or hw:CARD,DEVICE,SUBDEVICE in numbers, "
                   "as amidi -l lists it"},
      {"hw:UMONE,0", "", "a raw MIDI device is hw:CARD,DEVICE or hw:CARD,DEVICE,SUBDEVICE in "
                         "numbers, as amidi -l lists it"},
      {"hw:1,,0", "", "a raw MIDI device is hw:CARD,DEVICE or hw:CARD,DEVICE,SUBDEVICE in "
                      "numbers, as amidi -l lists it"},
      {"hw:1,0,0,0", "", "a raw MIDI device is hw:CARD,DEVICE or hw:CARD,DEVICE,SUBDEVICE in "
                         "numbers, as amidi -l lists it"},
      {"hw:-1,0", "", "a raw MIDI device is hw:CARD,DEVICE or hw:CARD,DEVICE,SUBDEVICE in "
                      "numbers, as amidi -l lists it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<HwNode> node = HwMidiNode(c.name);
    // A name that starts with hw: gives a value even when it is malformed; then path is empty and
    // problem says why. hw:12,3,00 passes because its subdevice is zero as a number.
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->path, c.path);
    EXPECT_EQ(node->problem, c.problem);
  }
  // Without a value the name is left to others: the prefix must stand at the very start, in lower
  // case and with its colon.
  for (const char* other : {"/dev/snd/midiC1D0", "sim", "jack:hw:1,0", "HW:1,0", "hw"}) {
    EXPECT_FALSE(HwMidiNode(other).has_value()) << other;
  }
}

}  // namespace
}  // namespace rx11
