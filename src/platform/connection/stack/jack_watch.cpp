/*
 * Opens a second JACK client that carries no MIDI and only listens. The constructor registers two
 * callbacks and activates the client, after which JACK's own threads report through them. A server
 * stop goes straight to lost_, while a port that goes away only raises ports_changed_, which
 * MissingPort takes on its caller's thread.
 */
#include "platform/connection/stack/jack_watch.h"

#include <jack/jack.h>

namespace rx11 {
namespace {

void Quiet(const char*) {}

}  // namespace

struct JackWatch::Client {
  explicit Client(jack_client_t* h) : handle(h) {}
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() { jack_client_close(handle); }
  jack_client_t* handle;
};

std::unique_ptr<JackWatch> JackWatch::Connect(Lost lost) {
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  jack_status_t status;
  jack_client_t* handle = jack_client_open("rx11 watch", JackNoStartServer, &status);
  if (!handle) return nullptr;
  return std::unique_ptr<JackWatch>(
      new JackWatch(std::make_unique<Client>(handle), std::move(lost)));
}

JackWatch::JackWatch(std::unique_ptr<Client> client, Lost lost)
    : client_(std::move(client)), lost_(std::move(lost)) {
  // Both callbacks go in before jack_activate, since JACK takes them only from a client that is
  // not active yet.
  jack_on_info_shutdown(
      client_->handle,
      [](jack_status_t, const char* reason, void* self) { ServerStopped(reason, self); }, this);
  jack_set_port_registration_callback(
      client_->handle,
      [](jack_port_id_t port, int registered, void* self) {
        PortRegistered(port, registered, self);
      },
      this);
  jack_activate(client_->handle);
}

JackWatch::~JackWatch() {
  jack_deactivate(client_->handle);
}

std::string JackWatch::MissingPort(const std::vector<std::string>& ports) {
  // Cleared before the lookups, so that a port going away while they run raises it again for the
  // next call. It starts out true, so the first call looks.
  if (!ports_changed_.exchange(false)) return "";
  for (const std::string& name : ports) {
    if (!jack_port_by_name(client_->handle, name.c_str())) return name;
  }
  return "";
}

void JackWatch::ServerStopped(const char* reason, void* self) {
  auto* watch = static_cast<JackWatch*>(self);
  if (watch->lost_) watch->lost_(std::string("the JACK server stopped: ") + reason);
}

void JackWatch::PortRegistered(unsigned, int registered, void* self) {
  if (!registered) static_cast<JackWatch*>(self)->ports_changed_ = true;
}

}  // namespace rx11
