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
    const std::filesystem::path full = dir.path() + path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << text;
  }
  std::vector<std::string> Listing() {
    std::vector<std::string> lines;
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
  sys.Add("/proc/asound/card1/midi0", "UM-ONE\n\nOutput 0\n  Tx bytes     : 0\n");
  sys.Add("/proc/asound/card2/midi1", "  MIDISPORT 2x2 MIDI 2  \n");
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

}  // namespace
}  // namespace rx11
