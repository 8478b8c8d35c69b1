#include "mpu_uart/mpu_uart.h"

#include <string>

#include "platform/connection/midi_connection.h"
#include "platform/mpu401/mpu401_ports.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

using mpu401::kAck;
using mpu401::kCmdReset;
using mpu401::kCmdUartMode;
using mpu401::kDataPort;
using mpu401::kStatusInputEmpty;
using mpu401::kStatusOutputBusy;
using mpu401::kStatusPort;

constexpr uint8_t kFirstRealTime = 0xF8;

// The response limit of one wait. It starts at the first poll that did not succeed, so a wait
// that succeeds at once reads no clock.
struct Deadline {
  bool started = false;
  Time at{};
};

// Called after every poll that found the interface not ready: Ctrl-C ends any wait for the
// interface, and one that lasts kMpuResponseLimit ends the program.
void KeepWaiting(Pc& pc, Deadline& deadline) {
  pc.console.CheckBreak();
  Time now = pc.clock.Now();
  if (!deadline.started) {
    deadline.started = true;
    deadline.at = now + kMpuResponseLimit;
  } else if (now >= deadline.at) {
    MidiNotResponding(pc.midi_device);
  }
}

bool OutputBusy(Pc& pc) {
  return (pc.ports.In(kStatusPort) & kStatusOutputBusy) != 0;
}

// One look before a byte is written: a byte waiting at the data port is read and dropped, and
// MIDI OUT must not be busy.
bool ReadyToSend(Pc& pc) {
  const uint8_t status = pc.ports.In(kStatusPort);
  if ((status & kStatusInputEmpty) == 0) pc.ports.In(kDataPort);
  return (status & kStatusOutputBusy) == 0;
}

}  // namespace

// An interface that ignores a reset is reset again on every pass in which it is not busy.
void MpuReset(Pc& pc) {
  Deadline deadline;
  for (;;) {
    if (!OutputBusy(pc)) pc.ports.Out(kStatusPort, kCmdReset);
    if (pc.ports.In(kDataPort) == kAck) break;
    KeepWaiting(pc, deadline);
  }
  MpuCommand(pc, kCmdUartMode);
}

void MpuCommand(Pc& pc, uint8_t command) {
  Deadline deadline;
  while (OutputBusy(pc)) KeepWaiting(pc, deadline);
  pc.ports.Out(kStatusPort, command);
  while (pc.ports.In(kDataPort) != kAck) KeepWaiting(pc, deadline);
}

// The interface may hold bytes before it passes them on, and shows busy while it holds the end
// of a message it has not passed on, so the wait after the write ends once the last byte of a
// message has left the program.
void MpuSend(Pc& pc, uint8_t byte, bool& written) {
  written = false;
  Deadline deadline;
  while (!ReadyToSend(pc)) KeepWaiting(pc, deadline);
  pc.ports.Out(kDataPort, byte);
  written = true;
  Deadline handed_on;
  while (OutputBusy(pc)) KeepWaiting(pc, handed_on);
}

void MpuSend(Pc& pc, uint8_t byte) {
  bool written = false;
  MpuSend(pc, byte, written);
}

// The interface parks the poller in its waiter while MIDI OUT stays busy, so this loop sleeps.
// A look that begins by `limit` may find the room that came while it slept; the first look that
// begins later is the last.
bool MpuSendWithin(Pc& pc, uint8_t byte, Duration limit) {
  try {
    const Time until = pc.clock.Now() + limit;
    for (;;) {
      const bool last = pc.clock.Now() >= until;
      if (ReadyToSend(pc)) break;
      if (last) return false;
    }
    pc.ports.Out(kDataPort, byte);
    return true;
  } catch (const ProgramExit&) {
    return false;
  }
}

// While a key waits the status is not read: the result is -1 whatever it says, and an
// interface that sees its status polled without effect may put the program to sleep, which
// would stall the rest of a capture that the key has ended. MIDI lets real-time bytes (clock F8,
// start FA, active sensing FE, reset FF) stand anywhere, inside a system-exclusive message too;
// kept, one would shift the rest of a dump and push out its F7. The acknowledge is FE as well.
// The clock is read only when no byte came back (nothing waits, or a real-time byte was
// skipped: real-time bytes without end do not hold the time off), and not at all without
// `until`.
int16_t MpuReceiveBy(Pc& pc, std::optional<Time> until) {
  for (;;) {
    bool key = pc.console.KeyPressed();
    if (key) return kMpuKeyWaiting;
    const int16_t byte = MpuTakeByte(pc);
    if (byte >= 0 && byte < kFirstRealTime) return byte;
    if (until && pc.clock.Now() >= *until) return kMpuNothingYet;
  }
}

int16_t MpuTakeByte(Pc& pc) {
  if ((pc.ports.In(kStatusPort) & kStatusInputEmpty) != 0) return kMpuNothingYet;
  return pc.ports.In(kDataPort);
}

int16_t MpuReceive(Pc& pc) {
  return MpuReceiveBy(pc, std::nullopt);
}

}  // namespace rx11
