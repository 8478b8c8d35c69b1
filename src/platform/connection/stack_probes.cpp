/*
 * Tells whether a MIDI stack can be used by looking at the file system alone, without connecting
 * to it; an empty answer means that it can.
 */
#include "platform/connection/stack_probes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rx11 {

std::string JackServerSocket(const std::string& dir) {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  std::string path = dir + "/jack_" + (name ? name : "default") + "_";
  // For user 1000 and no variables set the name is "jack_default_1000_0"; with
  // JACK_PROMISCUOUS_SERVER set, even to nothing, it is "jack_default_0".
  if (!std::getenv("JACK_PROMISCUOUS_SERVER")) path += std::to_string(getuid()) + "_";
  return path + "0";
}

std::string WhyNoJackServer(const std::string& dir) {
  struct stat st {};
  if (stat(JackServerSocket(dir).c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "";
  return "no JACK server is running";
}

std::string WhyNoAlsaSequencer(const std::string& node) {
  if (access(node.c_str(), R_OK | W_OK) == 0) return "";
  return "there is no ALSA sequencer (" + node + ": " + std::strerror(errno) + ")";
}

}  // namespace rx11
