/*
 * Opens the client with at most two calls of `open`, and turns the status bits of a failed opening
 * into one line of text.
 */
#include "platform/connection/stack/jack/jack_client_open.h"

#include <jack/types.h>

#include <cstdio>
#include <utility>

namespace rx11 {
namespace {

// The bits that say why, the most telling first.
constexpr std::pair<unsigned, const char*> kCauses[] = {
    {JackVersionError, "the JACK server speaks another protocol version than this libjack"},
    {JackShmFailure, "cannot reach the JACK server's shared memory"},
    {JackServerFailed, "cannot connect to the JACK server"},
    {JackServerError, "the JACK server refused the client"},
    {JackNameNotUnique, "the JACK server has a client of that name already"},
    {JackInitFailure, "the JACK client could not be set up"},
    {JackClientZombie, "the JACK server dropped the client"},
};

}  // namespace

JackOpening OpenJackClient(const JackOpenCall& open, int pid) {
  JackOpening opening{nullptr, 0};
  opening.client = open("rx11", opening.status);
  // Any other failure returns at once; a second call overwrites `status`, so a failure is worded
  // from the last try.
  if (!opening.client && (opening.status & JackServerError) != 0) {
    opening.client = open("rx11-" + std::to_string(pid), opening.status);
  }
  return opening;
}

std::string JackOpenFailure(unsigned status) {
  const char* cause = "the JACK server did not open the client";
  // Several bits may be set together, and the first match in table order wins; 0x01 alone matches
  // no entry and keeps the general cause.
  for (const auto& [bit, text] : kCauses) {
    if ((status & bit) != 0) {
      cause = text;
      break;
    }
  }
  // With a 32-bit unsigned the longest text, "0xffffffff" and its null, takes 11 bytes.
  char bits[16];
  std::snprintf(bits, sizeof bits, "0x%02x", status);
  return std::string(cause) + " (status " + bits + ")";
}

}  // namespace rx11
