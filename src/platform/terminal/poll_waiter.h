#pragma once

#include "platform/connection/midi_connection.h"
#include "platform/mpu401/waiter.h"
#include "platform/pc/text_console.h"
#include "platform/terminal/sleeper.h"

namespace rx11 {

// The waiter of the real program: shows the screen, then sleeps in the operating system until
// a key, the MIDI connection, a signal or the time it is given wakes it. Ctrl-C ends the
// program as the console's break does; SIGTERM, SIGHUP and the other signals that end it
// (kEndingSignals) end it with 128 + the signal.
class PollWaiter final : public Waiter {
 public:
  PollWaiter(Sleeper& terminal, MidiConnection& midi, TextConsole& console)
      : terminal_(terminal), midi_(midi), console_(console) {}

  void Park(const WaitFor& what) override;
  void SetEnding(bool ending) override { ending_ = ending; }

 private:
  void Sleep(std::span<pollfd> midi, std::optional<Time> until);

  Sleeper& terminal_;
  MidiConnection& midi_;
  TextConsole& console_;
  bool ending_ = false;
};

}  // namespace rx11
