/*
 * Turns what the user typed for a MIDI port into an index in the stack's own list, and prints the
 * lists that the numbers refer to. Ports are first put in listed order, grouped by client;
 * MatchListed works on places in that order and MatchPort maps the place found back to the stack's
 * index. Text that fits no port, or several, ends in MidiUnavailable with the candidates spelled
 * out. PortLines uses the same order, so what is shown and what is matched agree.
 */
#include "platform/connection/stack/midi_ports.h"

#include <algorithm>
#include <optional>

#include "platform/connection/midi_connection.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

// False for empty text, which therefore never reaches the number conversion in ByNumber.
bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A stack's ports as --list-midi numbers them: in the listed order, each with its index in the
// stack's own list.
struct Listing {
  std::vector<std::string> names;
  std::vector<unsigned> index;
};

// For "b:1", "a:2", "b:3" the index is 1, 0, 2 and the names are "a:2", "b:1", "b:3": place 0 of
// the listing is the stack's port 1.
Listing ListingOf(const std::vector<std::string>& names) {
  Listing listing{{}, ListedOrder(names)};
  for (unsigned i : listing.index) listing.names.push_back(names[i]);
  return listing;
}

// `0 "system:midi_playback_1", 1 "peer:in"`: places in the listing.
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

// Needs text of digits only, or std::stoul may throw. Nine digits are at most 999,999,999, which
// fits an unsigned; longer text is refused before the conversion, even if it is only leading
// zeros.
std::optional<unsigned> ByNumber(const std::vector<std::string>& names, const std::string& text) {
  if (text.size() > 9) return std::nullopt;
  const unsigned number = static_cast<unsigned>(std::stoul(text));
  if (number >= names.size()) return std::nullopt;
  return number;
}

std::vector<unsigned> Where(const std::vector<std::string>& names,
                            bool (*fits)(const std::string& name, const std::string& text),
                            const std::string& text) {
  std::vector<unsigned> found;
  for (unsigned i = 0; i < names.size(); ++i) {
    if (fits(names[i], text)) found.push_back(i);
  }
  return found;
}

bool OfClient(const std::string& name, const std::string& client) {
  return ClientOf(name) == client;
}

// JACK gives a client that asks for a name already taken that name with `-01`, `-02`... up to
// `-99` after it; an application that opens one client for each direction (as RtMidi does) has
// its second one named so.
bool OfRenamedClient(const std::string& name, const std::string& client) {
  // For the client "synth", "synth-01" passes: 8 characters are 5 and 3, a dash stands at 5 and
  // "01" follows. The length is compared first, so the index and the substr stay within the name.
  const std::string own = ClientOf(name);
  return own.size() == client.size() + 3 && own.starts_with(client) && own[client.size()] == '-' &&
         AllDigits(own.substr(client.size() + 1));
}

bool Contains(const std::string& name, const std::string& text) {
  return name.find(text) != std::string::npos;
}

// The one port of the clients that JACK named after the client `client`, which has no port
// among `names`; none when JACK renamed no client after it, and the name is then matched as a
// part of the names.
std::optional<unsigned> OfRenamed(const std::vector<std::string>& names, const std::string& client,
                                  const std::string& device, const std::string& role) {
  const std::vector<unsigned> renamed = Where(names, OfRenamedClient, client);
  if (renamed.empty()) return std::nullopt;
  if (renamed.size() == 1) return renamed.front();
  MidiUnavailable(device, "the client \"" + client + "\" has no port " + role +
                              " and the clients named \"" + client + "-NN\" have " +
                              std::to_string(renamed.size()) + ": " + Listed(names, renamed) +
                              "; name one of them fully");
}

// The one of the listed `names` that `text` names by its number, its whole name, its client or
// a part of its name, as MatchPort says.
unsigned MatchListed(const std::vector<std::string>& names, const std::string& text,
                     const std::string& device, const std::string& role,
                     const std::vector<std::string>& clients) {
  // The tests run from strict to loose and the first that settles the matter wins, so text of
  // digits is always a place in the listing, never a part of a name. MidiUnavailable must not
  // return: no value is returned after it.
  if (AllDigits(text)) {
    if (auto number = ByNumber(names, text)) return *number;
    MidiUnavailable(
        device, "there is no port " + role + " numbered " + text + "; " + Candidates(names, role));
  }
  auto exact = std::find(names.begin(), names.end(), text);
  if (exact != names.end()) return static_cast<unsigned>(exact - names.begin());
  const std::vector<unsigned> of_client = Where(names, OfClient, text);
  if (of_client.size() == 1) return of_client.front();
  if (of_client.size() > 1) {
    MidiUnavailable(device, "the client \"" + text + "\" has " + std::to_string(of_client.size()) +
                                " ports " + role + ": " + Listed(names, of_client) +
                                "; name one of them fully");
  }
  // No port in this direction belongs to the client, but it may have one in the other: "synth"
  // with only an input, say, while "synth-01" holds the output. Only a client known to exist is
  // looked up under its renamed forms.
  if (std::find(clients.begin(), clients.end(), text) != clients.end()) {
    if (auto renamed = OfRenamed(names, text, device, role)) return *renamed;
  }
  // Empty text is part of every name, so it picks the port when there is just one, and otherwise
  // gets the messages below that leave the text out.
  const std::vector<unsigned> fits = Where(names, Contains, text);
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

// Every client that has a port either way, in the order of their names.
std::vector<std::string> Clients(const StackPorts& ports) {
  std::vector<std::string> clients;
  for (const auto* names : {&ports.from, &ports.to}) {
    for (const std::string& name : *names) clients.push_back(ClientOf(name));
  }
  std::sort(clients.begin(), clients.end());
  // std::unique drops only neighbours that are equal, hence the sort before it.
  clients.erase(std::unique(clients.begin(), clients.end()), clients.end());
  return clients;
}

void AddPortLines(std::vector<std::string>& lines, const std::string& stack,
                  const std::string& client, const std::vector<std::string>& names,
                  const char* direction) {
  for (unsigned i : ListedOrder(names)) {
    if (ClientOf(names[i]) == client) lines.push_back("  " + stack + ":" + names[i] + direction);
  }
}

}  // namespace

std::string ClientOf(const std::string& port) {
  // A name without a colon is its own client: find gives npos and substr then takes the whole
  // name.
  return port.substr(0, port.find(':'));
}

std::vector<unsigned> ListedOrder(const std::vector<std::string>& names) {
  std::vector<unsigned> order = All(names);
  // Stable, so that the ports of one client keep the stack's order among themselves; only whole
  // clients move.
  std::stable_sort(order.begin(), order.end(), [&names](unsigned a, unsigned b) {
    return ClientOf(names[a]) < ClientOf(names[b]);
  });
  return order;
}

unsigned MatchPort(const std::vector<std::string>& names, const std::string& text,
                   const std::string& device, const std::string& role,
                   const std::vector<std::string>& clients) {
  const Listing listing = ListingOf(names);
  return listing.index[MatchListed(listing.names, text, device, role, clients)];
}

PortChoice ChoosePorts(const StackPorts& ports, const PortRequest& request,
                       const std::string& device) {
  // Taken from both directions, so that MatchListed can tell a client with ports only the other
  // way from a name that is no client at all.
  const std::vector<std::string> clients = Clients(ports);
  PortChoice choice;
  if (request.to) choice.to = MatchPort(ports.to, *request.to, device, "to send to", clients);
  if (request.from) {
    choice.from = MatchPort(ports.from, *request.from, device, "to listen to", clients);
  }
  return choice;
}

std::vector<std::string> PortLines(const std::string& stack, const StackPorts& ports) {
  std::vector<std::string> lines;
  // Clients come in the same order ListedOrder sorts by, so the "(out)" lines, counted from 0
  // across all clients, give the numbers MatchPort takes for sending, and the "(in)" lines those
  // for listening.
  for (const std::string& client : Clients(ports)) {
    lines.push_back(stack + ":" + client);
    AddPortLines(lines, stack, client, ports.from, " (in)");
    AddPortLines(lines, stack, client, ports.to, " (out)");
  }
  if (lines.empty()) lines.push_back(stack + ": no ports");
  return lines;
}

// With the stack "JACK", to "a:in" and from "b:out" this gives "JACK: to a:in, from b:out"; with
// only the latter, "JACK: from b:out".
std::string PortsInUse(const std::string& stack, const std::optional<std::string>& to,
                       const std::optional<std::string>& from) {
  std::string ports;
  if (to) ports = " to " + *to;
  if (from) ports += (to ? ", from " : " from ") + *from;
  return stack + ":" + ports;
}

void NoPortToSendTo(const std::string& device) {
  Fail(exit_status::kSoftware,
       "rx11: MIDI device " + device + " has no port to send to: this run only listens");
}

}  // namespace rx11
