#pragma once

#include "platform/clock.h"

namespace rx11 {

// How a message that is due at an instant of its own reaches MIDI OUT on time. Most connections
// send each byte as it is given, and a message is given at its instant. A connection that places
// each message at an instant within a cycle of its own (JACK's frames) wants it given ahead of
// its instant, with the instant, so that its timing is as fine as its placing and not as coarse
// as its cycle.
class TimedSending {
 public:
  virtual ~TimedSending() = default;

  // How long before its instant a timed message is to be given; zero for a connection that
  // sends each byte as it is given.
  virtual Duration Lead() const { return Duration::zero(); }

  // The next whole message given is due at `due`, at most Lead() from now: the connection keeps
  // it back until then. Messages keep their order: one given without an instant after a timed
  // one goes right after it. Nothing for a connection without a lead.
  virtual void NextDueAt(Time /*due*/) {}
};

}  // namespace rx11
