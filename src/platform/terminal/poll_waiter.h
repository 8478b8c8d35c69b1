#pragma once

#include <poll.h>

#include <optional>
#include <span>

#include "platform/clock.h"
#include "platform/connection/midi_connection.h"
#include "platform/mpu401/waiter.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_console.h"

namespace rx11 {

// What the waiter needs of the user's terminal: to show the screen, and to sleep until a key, a
// signal, an event on one of `extra` (their revents filled in) or `until`.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Present(Screen& screen) = 0;
  virtual void Sleep(std::span<pollfd> extra, std::optional<Time> until) = 0;
};

// The waiter of the real program: shows the screen, then sleeps in the operating system until
// a key, the MIDI connection, a signal or the time it is given wakes it. Ctrl-C ends the
// program as the console's break does; SIGTERM and SIGHUP end it with 128 + the signal.
class PollWaiter final : public Waiter {
 public:
  PollWaiter(Sleeper& terminal, MidiConnection& midi, TextConsole& console)
      : terminal_(terminal), midi_(midi), console_(console) {}

  void Park(const WaitFor& what) override;

 private:
  Sleeper& terminal_;
  MidiConnection& midi_;
  TextConsole& console_;
};

}  // namespace rx11
