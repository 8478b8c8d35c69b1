/*
 * Lists the raw MIDI nodes present under a root and turns hw: names into node paths. The listing
 * goes from glob matches to a card and device read out of each file name, and from there to a name
 * looked up under /proc/asound. HwMidiNode works on the text alone and looks at no file, so a path
 * it returns may not exist.
 */
#include "platform/connection/midi_nodes.h"

#include <glob.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <string_view>

namespace rx11 {
namespace {

struct CardDevice {
  std::string card;
  std::string device;
};

// Empty text is refused too, which is how a missing number, as in "1,,0", is caught.
bool Digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

// midiC1D0 is card 1, device 0; OSS's midi1 is card 1's first device, and midi alone card 0's.
std::optional<CardDevice> CardDeviceOf(std::string_view path) {
  // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // file name.
  const std::string_view file = path.substr(path.rfind('/') + 1);
  if (file.starts_with("midiC")) {
    const size_t d = file.find('D');
    if (d == std::string_view::npos) return std::nullopt;
    const std::string_view card = file.substr(5, d - 5);
    const std::string_view device = file.substr(d + 1);
    if (!Digits(card) || !Digits(device)) return std::nullopt;
    return CardDevice{std::string(card), std::string(device)};
  }
  // Needs a file name of at least four characters, since substr throws beyond the end; the glob
  // patterns in RawMidiNodes guarantee the "midi" skipped here.
  const std::string_view number = file.substr(4);
  if (number.empty()) return CardDevice{"0", "0"};
  if (!Digits(number)) return std::nullopt;
  return CardDevice{std::string(number), "0"};
}

// The first line of a file, without blanks at its ends; empty when there is none.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return "";
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  line.erase(line.begin(), std::find_if_not(line.begin(), line.end(), blank));
  line.erase(std::find_if_not(line.rbegin(), line.rend(), blank).base(), line.end());
  return line;
}

// ALSA's name for the raw MIDI device (the first line of /proc/asound/cardC/midiD), else the
// card's id.
std::string NameOf(const std::string& root, const std::string& path) {
  const std::optional<CardDevice> where = CardDeviceOf(path);
  if (!where) return "";
  const std::string card = root + "/proc/asound/card" + where->card;
  std::string name = FirstLine(card + "/midi" + where->device);
  if (name.empty()) name = FirstLine(card + "/id");
  if (name.empty()) return "";
  return name + " (card " + where->card + ", device " + where->device + ")";
}

// "1,0,0" into its numbers; empty when a part is not a number.
std::vector<std::string_view> NumbersOf(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t comma = text.find(',');
    // Without a comma the count is npos and the rest of the text is the last part. A trailing
    // comma, as in "1,0,", leaves an empty part on the next pass, which empties the whole result.
    parts.push_back(text.substr(0, comma));
    if (!Digits(parts.back())) return {};
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

std::optional<HwNode> HwMidiNode(std::string_view name) {
  constexpr std::string_view kPrefix = "hw:";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const std::vector<std::string_view> numbers = NumbersOf(name.substr(kPrefix.size()));
  // Text that is not all numbers comes back as an empty list and so ends up here as well.
  if (numbers.size() != 2 && numbers.size() != 3) {
    return HwNode{"", "a raw MIDI device is hw:CARD,DEVICE or hw:CARD,DEVICE,SUBDEVICE in "
                      "numbers, as amidi -l lists it"};
  }
  // Any spelling of zero passes, "00" included.
  if (numbers.size() == 3 && numbers[2].find_first_not_of('0') != std::string_view::npos) {
    return HwNode{"", "a raw MIDI node reaches subdevice 0 only; the other subdevices are ports "
                      "of the ALSA sequencer (alsa:TEXT, see --list-midi)"};
  }
  return HwNode{"/dev/snd/midiC" + std::string(numbers[0]) + "D" + std::string(numbers[1]), ""};
}

std::vector<MidiNode> RawMidiNodes(const std::string& root) {
  std::vector<MidiNode> nodes;
  for (const char* pattern : {"/dev/snd/midiC*D*", "/dev/midi*"}) {
    glob_t found{};
    if (glob((root + pattern).c_str(), 0, nullptr, &found) == 0) {
      for (size_t i = 0; i < found.gl_pathc; ++i) {
        // The matches begin with root, so cutting its length gives the path as the system knows
        // it; NameOf puts root back for its own lookups.
        const std::string path = std::string(found.gl_pathv[i]).substr(root.size());
        nodes.push_back({path, NameOf(root, path)});
      }
    }
    globfree(&found);
  }
  // glob orders matches within one pattern, so the two lists are merged here. The order is by
  // character: midiC10D0 comes before midiC2D0.
  std::sort(nodes.begin(), nodes.end(),
            [](const MidiNode& a, const MidiNode& b) { return a.path < b.path; });
  return nodes;
}

std::string Listed(const MidiNode& node) {
  if (node.name.empty()) return node.path;
  return node.path + "   " + node.name;
}

}  // namespace rx11
