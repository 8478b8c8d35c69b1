#include "platform/connection/stack/midi_ports.h"

#include <algorithm>
#include <optional>

#include "platform/connection/midi_connection.h"

namespace rx11 {
namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `0 "system:midi_playback_1", 1 "peer:in"`
std::string Listed(const std::vector<std::string>& names, const std::vector<unsigned>& which) {
  std::string text;
  for (unsigned i : which) {
    if (!text.empty()) text += ", ";
    text += std::to_string(i) + " \"" + names[i] + "\"";
  }
  return text;
}

std::vector<unsigned> All(const std::vector<std::string>& names) {
  std::vector<unsigned> all(names.size());
  for (unsigned i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

std::string Candidates(const std::vector<std::string>& names, const std::string& role) {
  if (names.empty()) return "there are no ports " + role;
  return "the ports " + role + " are " + Listed(names, All(names));
}

std::optional<unsigned> ByNumber(const std::vector<std::string>& names, const std::string& text) {
  if (text.size() > 9) return std::nullopt;
  const unsigned number = static_cast<unsigned>(std::stoul(text));
  if (number >= names.size()) return std::nullopt;
  return number;
}

}  // namespace

unsigned MatchPort(const std::vector<std::string>& names, const std::string& text,
                   const std::string& device, const std::string& role) {
  if (AllDigits(text)) {
    if (auto number = ByNumber(names, text)) return *number;
    MidiUnavailable(
        device, "there is no port " + role + " numbered " + text + "; " + Candidates(names, role));
  }
  auto exact = std::find(names.begin(), names.end(), text);
  if (exact != names.end()) return static_cast<unsigned>(exact - names.begin());
  std::vector<unsigned> fits;
  for (unsigned i = 0; i < names.size(); ++i) {
    if (names[i].find(text) != std::string::npos) fits.push_back(i);
  }
  if (fits.size() == 1) return fits.front();
  if (fits.empty() && text.empty()) MidiUnavailable(device, Candidates(names, role));
  if (fits.empty()) {
    MidiUnavailable(device, "no port " + role + " has \"" + text + "\" in its name; " +
                                Candidates(names, role));
  }
  if (text.empty()) {
    MidiUnavailable(device, "there are " + std::to_string(fits.size()) + " ports " + role + ": " +
                                Listed(names, fits) + "; name one of them");
  }
  MidiUnavailable(device, std::to_string(fits.size()) + " ports " + role + " have \"" + text +
                              "\" in their names: " + Listed(names, fits) +
                              "; name one of them fully");
}

PortChoice ChoosePorts(const StackPorts& ports, const std::string& text,
                       const std::string& device) {
  const unsigned to = MatchPort(ports.to, text, device, "to send to");
  return {to, MatchPort(ports.from, text, device, "to listen to")};
}

std::vector<std::string> PortLines(const std::string& stack, const StackPorts& ports) {
  std::vector<std::string> lines;
  for (const std::string& name : ports.from) lines.push_back(stack + ":" + name + " (in)");
  for (const std::string& name : ports.to) lines.push_back(stack + ":" + name + " (out)");
  if (lines.empty()) lines.push_back(stack + ": no ports");
  return lines;
}

std::string PortsInUse(const std::string& stack, const std::string& to, const std::string& from) {
  return stack + ": to " + to + ", from " + from;
}

}  // namespace rx11
