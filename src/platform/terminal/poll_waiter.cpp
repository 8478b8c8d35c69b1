#include "platform/terminal/poll_waiter.h"

#include <poll.h>

#include <optional>

#include "platform/program_exit.h"

namespace rx11 {

void PollWaiter::Park(const WaitFor& what) {
  if (!ending_) console_.CheckBreak();
  terminal_.Present(console_.screen());
  pollfd midi{midi_.PollFd(), 0, 0};
  if (what.midi_in) midi.events |= POLLIN;
  if (what.midi_out && midi_.PollFdShowsRoom()) midi.events |= POLLOUT;
  const bool watch_midi = midi.fd >= 0 && midi.events != 0;
  // Scheduled arrivals wake only a poller that waits for the next byte, not one that takes
  // them in batches; a connection that takes bytes at the cable's pace tells when it has room.
  std::optional<Time> until =
      what.midi_in ? EarlierOf(what.until, midi_.NextArrival()) : what.until;
  if (what.midi_out) until = EarlierOf(until, midi_.RoomAt());
  Sleep(watch_midi ? std::span<pollfd>(&midi, 1) : std::span<pollfd>(), until);
  if (!ending_) console_.CheckBreak();
}

// A signal that has come stays set, and the sleep raises it once it has slept: while the
// program ends, that sleep is only a sleep. The signal's wake-up is cleared by the first, so
// the next sleeps last to their time.
void PollWaiter::Sleep(std::span<pollfd> midi, std::optional<Time> until) {
  try {
    terminal_.Sleep(midi, until);
  } catch (const ProgramExit& e) {
    if (!ending_ || !IsSignalStatus(e.status())) throw;
  }
}

}  // namespace rx11
