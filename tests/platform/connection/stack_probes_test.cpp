/*
 * Checks the probes that tell from the file system whether a JACK server or an ALSA sequencer is
 * there. Each probe returns an empty text when it finds one and otherwise the reason it did not.
 * The JACK socket's path depends on the environment, so a test that changes those variables first
 * makes a guard object, whose destructor puts them back even when an assertion leaves the test
 * early.
 */
#include "platform/connection/stack_probes.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_file_system.h"

namespace rx11 {
namespace {

// The JACK variables of the environment as a test sets them, put back as they were after it.
class JackEnvironment {
 public:
  JackEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // An unset variable is kept apart from an empty one, as the two lead to different paths. The
      // entries stand in the order of kNames, which the destructor relies on.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~JackEnvironment() {
    for (size_t i = 0; i < saved_.size(); ++i) Set(kNames[i], saved_[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  static constexpr const char* kNames[] = {"JACK_DEFAULT_SERVER", "JACK_PROMISCUOUS_SERVER"};
  std::vector<std::optional<std::string>> saved_;
};

// Only an unset server name means "default"; an empty one stays empty and gives "jack__" before
// the user id. The promiscuous variable drops the user id as soon as it is set, even to an empty
// text.
TEST(JackServerSocket, IsNamedAsLibjackNamesIt) {
  struct Case {
    std::optional<std::string> server;
    std::optional<std::string> promiscuous;
    std::string path;
  };
  const std::string uid = std::to_string(getuid());
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "/d/jack_default_" + uid + "_0"},
      {"studio", std::nullopt, "/d/jack_studio_" + uid + "_0"},
      {"", std::nullopt, "/d/jack__" + uid + "_0"},
      {"studio", "", "/d/jack_studio_0"},
      {std::nullopt, "1", "/d/jack_default_0"},
  };
  JackEnvironment environment;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    JackEnvironment::Set("JACK_DEFAULT_SERVER", c.server);
    JackEnvironment::Set("JACK_PROMISCUOUS_SERVER", c.promiscuous);
    EXPECT_EQ(JackServerSocket("/d"), c.path);
  }
}

// A server is there only where its socket is: no file, or another kind of file, is none.
TEST(WhyNoJackServer, FindsTheServerBySocketAlone) {
  JackEnvironment environment;
  JackEnvironment::Set("JACK_DEFAULT_SERVER", std::string("probed"));
  JackEnvironment::Set("JACK_PROMISCUOUS_SERVER", std::nullopt);
  testing::TempDir dir;
  const std::string path = JackServerSocket(dir.path());
  EXPECT_EQ(WhyNoJackServer(dir.path()), "no JACK server is running");
  std::ofstream(path) << "not a socket";
  EXPECT_EQ(WhyNoJackServer(dir.path()), "no JACK server is running");
  // bind refuses a path that exists, so the ordinary file has to go first.
  ASSERT_EQ(unlink(path.c_str()), 0);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less leaves room for the terminating zero, which the zeroed address already holds.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  // bind alone creates the socket's file; the probe needs no listening server to find it.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(WhyNoJackServer(dir.path()), "");
  close(fd);
}

TEST(WhyNoAlsaSequencer, NamesTheNodeAndTheReason) {
  testing::TempDir dir;
  const std::string node = dir.path() + "/seq";
  EXPECT_EQ(WhyNoAlsaSequencer(node),
            "there is no ALSA sequencer (" + node + ": No such file or directory)");
  // An empty ordinary file is enough here: unlike the JACK probe, this one does not insist on a
  // special kind of file.
  std::ofstream(node) << "";
  EXPECT_EQ(WhyNoAlsaSequencer(node), "");
}

}  // namespace
}  // namespace rx11
