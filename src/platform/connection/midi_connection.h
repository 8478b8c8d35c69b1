#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/timed_sending.h"

namespace rx11 {

// The MIDI side of the interface: a byte stream to and from the instrument. Every call is
// non-blocking. A connection that fails while in use throws ProgramExit with
// exit_status::kMidiFailed and a message naming the device and the cause. A connection that
// places messages at their instants says so as TimedSending.
class MidiConnection : public TimedSending {
 public:
  virtual ~MidiConnection() = default;

  // The connection as the user named it (`sim`, a path, `jack:...`), for messages.
  virtual const std::string& Name() const = 0;
  // The connection as the main menu shows it: for a MIDI stack the ports in use, which the
  // name only picked; else the name.
  virtual std::string InUse() const { return Name(); }

  // Copies up to `capacity` bytes that have arrived from MIDI IN into `buffer`; 0 when none.
  virtual size_t Receive(uint8_t* buffer, size_t capacity) = 0;

  // Whether MIDI OUT can take another byte now. A connection may hold bytes it was given
  // before it hands them on; it says no while it holds the end of a message it could not hand
  // on yet, so that a poller that waits until it says yes knows the message has left the
  // program (a byte-stream device: that the end of a system-exclusive message has left on the
  // cable).
  virtual bool CanSend() = 0;

  // Gives one byte to MIDI OUT; only called after CanSend() said yes.
  virtual void Send(uint8_t byte) = 0;

  // A file descriptor that poll() reports readable when a byte arrives and writable when
  // MIDI OUT can take one again; -1 when the connection has none.
  virtual int PollFd() const { return -1; }

  // Whether waiting in poll() on PollFd() for room at MIDI OUT is worth it. A connection whose
  // output drains on a schedule of its own, or whose descriptor reports room for every byte the
  // cable takes, says no; a waiter then looks again after a short sleep instead.
  virtual bool PollFdShowsRoom() const { return true; }

  // For a connection whose bytes arrive on a schedule (the simulated instrument): when the
  // next one is due. Empty when nothing is scheduled.
  virtual std::optional<Time> NextArrival() const { return std::nullopt; }

  // For a connection that takes bytes no faster than the cable (a MIDI stack, a byte-stream
  // device): when MIDI OUT has room again. Empty when it has room now or cannot tell.
  virtual std::optional<Time> RoomAt() const { return std::nullopt; }

  // Called once, at the program's normal end: returns once every byte sent has left the
  // program. A connection that hands bytes on from a thread of its own waits for it; one that
  // cannot get them out fails as in use.
  virtual void Finish() {}
};

// The program's end when a MIDI connection cannot be had (exit 69) and when one fails while in
// use (exit 74); `device` as the user named it.
[[noreturn]] void MidiUnavailable(const std::string& device, const std::string& cause);
// The end when the interface or the device takes no byte within its limit (exit 69).
[[noreturn]] void MidiNotResponding(const std::string& device);
[[noreturn]] void MidiFailed(const std::string& device, const std::string& cause);

}  // namespace rx11
