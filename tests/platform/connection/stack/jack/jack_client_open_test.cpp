/*
 * Runs OpenJackClient against a scripted open call, so no JACK server is needed, and checks which
 * names it tries, in what order, and what client and status it returns. A second table checks the
 * words JackOpenFailure finds for a status.
 */
#include "platform/connection/stack/jack/jack_client_open.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rx11 {
namespace {

// jack_client_open as a script: each call takes the next status, 0 opening the client.
struct ScriptedOpen {
  std::vector<unsigned> statuses;
  std::vector<std::string> names;  // the name of each call
  // Only its address matters, as a client pointer that is not null.
  int client = 0;

  JackOpenCall Call() {
    // The lambda captures this, so the script must outlive the call object. A call beyond the
    // script makes at() throw instead of reading past the end.
    return [this](const std::string& name, unsigned& status) -> void* {
      names.push_back(name);
      status = statuses.at(names.size() - 1);
      return status == 0 ? &client : nullptr;
    };
  }
};

TEST(OpenJackClient, OpensOnceMoreUnderANameOfItsOwnOnlyWhenTheServerRefused) {
  struct Case {
    const char* what;
    std::vector<unsigned> statuses;
    std::vector<std::string> names;
    bool opened;
    unsigned status;
  };
  const std::vector<Case> cases = {
      {"opened at once", {0}, {"rx11"}, true, 0},
      {"refused, then opened", {0x21, 0}, {"rx11", "rx11-4242"}, true, 0},
      {"refused twice", {0x21, 0x21}, {"rx11", "rx11-4242"}, false, 0x21},
      {"no server to reach", {0x11}, {"rx11"}, false, 0x11},
      {"another protocol", {0x401}, {"rx11"}, false, 0x401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedOpen open;
    open.statuses = c.statuses;
    // The number is the suffix of the second name, rx11-4242. Only 0x21 leads to that second try;
    // 0x11 and 0x401 end after one. The status is that of the last call, so a refusal followed by
    // success gives 0.
    const JackOpening opening = OpenJackClient(open.Call(), 4242);
    EXPECT_EQ(open.names, c.names);
    EXPECT_EQ(opening.client != nullptr, c.opened);
    EXPECT_EQ(opening.status, c.status);
  }
}

TEST(JackOpenFailure, WordsTheMostTellingBitWithTheStatus) {
  struct Case {
    unsigned status;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0x21, "the JACK server refused the client (status 0x21)"},
      {0x11, "cannot connect to the JACK server (status 0x11)"},
      {0x31, "cannot connect to the JACK server (status 0x31)"},
      {0x201, "cannot reach the JACK server's shared memory (status 0x201)"},
      {0x421, "the JACK server speaks another protocol version than this libjack (status 0x421)"},
      {0x101, "the JACK client could not be set up (status 0x101)"},
      {0x01, "the JACK server did not open the client (status 0x01)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Several bits can be set, and their rank decides: 0x31 holds both 0x10 and 0x20 and is worded
    // like 0x11, while in 0x421 the 0x400 wins over 0x20.
    EXPECT_EQ(JackOpenFailure(c.status), c.text);
  }
}

}  // namespace
}  // namespace rx11
