#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rx11 {

// A JACK client of the program's own, beside the one that carries MIDI: it tells whether a server
// is running at all, and while a connection lasts it hears the server stop and ports go away.
// From the first Connect on, JACK's own complaints (a server that is not there is one) are kept
// off the terminal.
class JackWatch {
 public:
  using Lost = std::function<void(const std::string& cause)>;

  // Empty when no JACK server is running. `lost` (when given) hears, on a JACK thread, that the
  // server stopped.
  static std::unique_ptr<JackWatch> Connect(Lost lost = {});
  ~JackWatch();
  JackWatch(const JackWatch&) = delete;
  JackWatch& operator=(const JackWatch&) = delete;

  // The first of `ports` (full names) that no longer exists; empty when all do. Only asks the
  // server after a port has gone away somewhere, so it is cheap to call often.
  std::string MissingPort(const std::vector<std::string>& ports);

 private:
  struct Client;
  JackWatch(std::unique_ptr<Client> client, Lost lost);
  static void ServerStopped(const char* reason, void* self);
  static void PortRegistered(unsigned port, int registered, void* self);

  std::unique_ptr<Client> client_;
  Lost lost_;
  std::atomic<bool> ports_changed_{true};
};

}  // namespace rx11
