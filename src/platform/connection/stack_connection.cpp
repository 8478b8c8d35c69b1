#include "platform/connection/stack_connection.h"

#include <algorithm>
#include <string_view>

#include "platform/connection/midi_nodes.h"
#include "platform/connection/stack_loader.h"
#include "platform/connection/stack_probes.h"

namespace rx11 {
namespace {

// A stack as the program offers it: its prefix in --midi, the look that tells whether it can be
// used at all (before its module and libraries are loaded), and its module.
struct Offered {
  StackDevice::Stack stack;
  std::string_view prefix;
  std::string (*why_not)();
  ModuleFile module;
};

std::string WhyNoAlsa() {
  return WhyNoAlsaSequencer();
}

std::string WhyNoJack() {
  return WhyNoJackServer();
}

const Offered kStacks[] = {
    {StackDevice::Stack::kAlsa, "alsa:", WhyNoAlsa,
     {"rx11-alsa.so", "the ALSA sequencer", RX11_RTMIDI_PACKAGE}},
    {StackDevice::Stack::kJack, "jack:", WhyNoJack, {"rx11-jack.so", "JACK", RX11_JACK_PACKAGE}},
};

const Offered& OfferedFor(StackDevice::Stack stack) {
  return *std::find_if(std::begin(kStacks), std::end(kStacks),
                       [stack](const Offered& o) { return o.stack == stack; });
}

// A stack's lines in --list-midi: its ports, or one line saying why it has none.
std::vector<std::string> Lines(const Offered& offered) {
  const std::string name(offered.prefix.substr(0, offered.prefix.size() - 1));
  std::string cause = offered.why_not();
  if (cause.empty()) {
    if (const StackModule* module = LoadStackModule(offered.module, cause)) return module->List();
  }
  return {name + ": not available: " + cause};
}

// A line for a port ends in its direction; the other lines of a stack say why it has none.
bool IsPort(const std::string& line) {
  return line.ends_with(" (in)") || line.ends_with(" (out)");
}

}  // namespace

std::optional<StackDevice> ParseStackDevice(const std::string& device) {
  for (const Offered& offered : kStacks) {
    if (device.starts_with(offered.prefix)) {
      return StackDevice{offered.stack, device.substr(offered.prefix.size())};
    }
  }
  return std::nullopt;
}

std::unique_ptr<MidiConnection> OpenStackConnection(const std::string& device,
                                                    const StackDevice& where, bool sends,
                                                    const std::optional<std::string>& listen) {
  const Offered& offered = OfferedFor(where.stack);
  std::string cause = offered.why_not();
  if (!cause.empty()) MidiUnavailable(device, cause);
  const StackModule* module = LoadStackModule(offered.module, cause);
  if (!module) MidiUnavailable(device, cause);
  std::optional<std::string> to;
  if (sends) to = where.text;
  return module->Open(StackRequest{device, {to, listen}});
}

std::vector<std::string> ListMidiPorts() {
  std::vector<std::string> lines;
  for (const Offered& offered : kStacks) {
    for (const std::string& line : Lines(offered)) lines.push_back(line);
  }
  const bool ports = std::any_of(lines.begin(), lines.end(), IsPort);
  const std::vector<MidiNode> nodes = RawMidiNodes();
  for (const MidiNode& node : nodes) lines.push_back(Listed(node));
  if (!ports && nodes.empty()) lines.push_back("no MIDI ports or devices found");
  return lines;
}

}  // namespace rx11
