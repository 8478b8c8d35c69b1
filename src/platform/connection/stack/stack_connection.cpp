/*
 * Sends each request to the ALSA or the JACK code according to the prefix of the device name, and
 * joins both stacks' ports and the raw MIDI nodes into one list. The prefix is split off once, in
 * ParseStackDevice; opening then works from the parsed StackDevice and uses the full name only to
 * pass it on.
 */
#include "platform/connection/stack/stack_connection.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/connection/midi_nodes.h"
#include "platform/connection/stack/alsa_connection.h"
#include "platform/connection/stack/jack_connection.h"
#include "platform/connection/stack/midi_ports.h"

namespace rx11 {
namespace {

// The colon is part of the prefix, so a bare "alsa" names no stack, and cutting by the prefix's
// size leaves just the text.
constexpr std::pair<StackDevice::Stack, std::string_view> kPrefixes[] = {
    {StackDevice::Stack::kAlsa, "alsa:"},
    {StackDevice::Stack::kJack, "jack:"},
};

}  // namespace

std::optional<StackDevice> ParseStackDevice(const std::string& device) {
  for (const auto& [stack, prefix] : kPrefixes) {
    if (device.starts_with(prefix)) return StackDevice{stack, device.substr(prefix.size())};
  }
  return std::nullopt;
}

std::unique_ptr<MidiConnection> OpenStackConnection(const std::string& device,
                                                    const StackDevice& where) {
  if (where.stack == StackDevice::Stack::kAlsa) return OpenAlsaConnection(device, where.text);
  return OpenJackConnection(device, where.text);
}

// A line for a port ends in its direction; the other lines of a stack say why it has none.
bool IsPort(const std::string& line) {
  return line.ends_with(" (in)") || line.ends_with(" (out)");
}

std::vector<std::string> ListMidiPorts() {
  std::vector<std::string> lines = ListAlsaPorts();
  for (const std::string& line : ListJackPorts()) lines.push_back(line);
  // Looked up before the nodes are added, so that only the stacks' own lines are judged by their
  // ending.
  const bool ports = std::any_of(lines.begin(), lines.end(), IsPort);
  const std::vector<MidiNode> nodes = RawMidiNodes();
  for (const MidiNode& node : nodes) lines.push_back(Listed(node));
  if (!ports && nodes.empty()) lines.push_back("no MIDI ports or devices found");
  return lines;
}

}  // namespace rx11
