#include "platform/connection/stack/stack_connection.h"

#include <string_view>
#include <utility>

#include "platform/connection/stack/alsa_connection.h"
#include "platform/connection/stack/jack_connection.h"
#include "platform/connection/stack/midi_ports.h"

namespace rx11 {
namespace {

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

std::vector<std::string> ListMidiPorts() {
  std::vector<std::string> lines = ListAlsaPorts();
  for (const std::string& line : ListJackPorts()) lines.push_back(line);
  for (const std::string& node : RawMidiNodes()) lines.push_back(node);
  return lines;
}

}  // namespace rx11
