#include "platform/mpu401/mpu401.h"

#include <algorithm>
#include <array>

namespace rx11 {

using mpu401::kAck;
using mpu401::kCmdReset;
using mpu401::kCmdUartMode;
using mpu401::kDataPort;
using mpu401::kStatusInputEmpty;
using mpu401::kStatusOutputBusy;
using mpu401::kStatusPort;
using mpu401::kStatusUnusedBits;

Mpu401::Mpu401(MidiConnection& midi, const Clock& clock, Waiter& waiter, Variant variant)
    : midi_(midi), clock_(clock), waiter_(waiter), variant_(variant) {}

// Ports other than the interface's two read as a floating bus.
uint8_t Mpu401::In(uint16_t port) {
  if (port == kStatusPort) return ReadStatus();
  if (port == kDataPort) return ReadData();
  return 0xFF;
}

void Mpu401::Out(uint16_t port, uint8_t value) {
  if (port == kStatusPort) WriteCommand(value);
  if (port == kDataPort) WriteData(value);
}

// What the poller waited for may have come: more input may wait at MIDI IN.
void Mpu401::Park(const WaitFor& what) {
  waiter_.Park(what);
  state_.idle_polls = 0;
  state_.looked = false;
  state_.input_came = false;
  state_.more_input = true;
}

// A read finds something when a byte waits at the data port, or when MIDI OUT, busy at the read
// before, has room again: the sender that waited for it must not be parked now.
uint8_t Mpu401::ReadStatus() {
  const bool busy = Busy();
  const bool room_came = state_.awaiting_room && !busy;
  state_.awaiting_room = busy;
  if (state_.input.empty() && LooksAtMidiIn()) PullInput();
  const bool empty = state_.input.empty();
  uint8_t status = kStatusUnusedBits;
  if (busy) status |= kStatusOutputBusy;
  if (empty) status |= kStatusInputEmpty;
  if ((busy || empty) && !room_came) {
    FoundNothing();
  } else {
    FoundSomething();
  }
  return status;
}

uint8_t Mpu401::ReadData() {
  if (state_.input.empty()) PullInput();
  if (state_.input.empty()) {
    FoundNothing();
    return variant_.empty_read_gives_ack ? kAck : state_.last_read;
  }
  FoundSomething();
  state_.last_read = state_.input.front();
  state_.input.pop_front();
  return state_.last_read;
}

// A command written while the interface is busy is not seen by it, and the poller that wrote
// it has found nothing to do yet.
void Mpu401::WriteCommand(uint8_t command) {
  state_.more_input = true;
  state_.looked = false;
  if (Busy()) return;
  FoundSomething();
  if (command == kCmdReset) {
    Reset();
    return;
  }
  if (state_.mode == Mode::kUart) return;
  if (command == kCmdUartMode) state_.mode = Mode::kUart;
  state_.input.push_back(kAck);
}

// A byte written while the interface is busy is lost, as on the real hardware; in intelligent
// mode a data byte would be a command's parameter, and no command here takes one.
void Mpu401::WriteData(uint8_t byte) {
  if (Busy() || state_.mode != Mode::kUart) return;
  FoundSomething();
  state_.looked = false;
  midi_.Send(byte);
}

// What has arrived at MIDI IN before the reset is dropped while the interface is busy: a chunk
// at each poll (Draining), so that a connection that delivers without end keeps it busy, and
// the poller's own limit, not a loop in here, decides when that is too long.
void Mpu401::Reset() {
  bool ack = state_.mode == Mode::kIntelligent || variant_.ack_reset_in_uart;
  state_.mode = Mode::kIntelligent;
  state_.input.clear();
  state_.draining = true;
  if (ack) state_.input.push_back(kAck);
  state_.resetting = true;
  state_.busy_until = clock_.Now() + kResetBusy;
}

bool Mpu401::LooksAtMidiIn() const {
  if (state_.more_input) return true;
  return state_.idle_polls + 1 >= kIdlePollsBeforePark && !state_.looked;
}

// Takes what has arrived at MIDI IN; in intelligent mode MIDI IN bytes are not passed on. Less
// than a whole chunk is all there was.
void Mpu401::PullInput() {
  std::array<uint8_t, kPullChunk> chunk;
  size_t n = midi_.Receive(chunk.data(), chunk.size());
  state_.more_input = n == chunk.size();
  state_.looked = true;
  if (n > 0) state_.input_came = true;
  if (state_.mode == Mode::kUart) {
    state_.input.insert(state_.input.end(), chunk.begin(), chunk.begin() + n);
  }
}

// Drops one chunk of what arrived before the last reset; true while more may wait (a short
// chunk means the connection had nothing more).
bool Mpu401::Draining() {
  if (!state_.draining) return false;
  std::array<uint8_t, kPullChunk> chunk;
  state_.draining = midi_.Receive(chunk.data(), chunk.size()) == chunk.size();
  return state_.draining;
}

bool Mpu401::Resetting() {
  if (state_.resetting && clock_.Now() >= state_.busy_until) state_.resetting = false;
  return state_.resetting;
}

// Parks the poller until something that would change what it reads may have happened: the end
// of the reset's busy time, room at MIDI OUT, a byte at MIDI IN, or, while bytes keep coming,
// the time for a batch of them to come. A poller that waits for room is parked for room and
// input alike, and not at all once the room has come.
void Mpu401::FoundNothing() {
  if (++state_.idle_polls < kIdlePollsBeforePark) return;
  state_.idle_polls = 0;
  WaitFor what;
  Time now = clock_.Now();
  what.midi_in = state_.mode == Mode::kUart && state_.input.empty();
  if (Resetting()) {
    what.until = std::min(now + kLongestPark, state_.busy_until);
  } else if (state_.draining) {
    what.until = now + kDrainPark;
  } else if (state_.awaiting_room) {
    if (midi_.CanSend()) return;
    what.midi_out = true;
    what.until = now + kLongestPark;
  } else if (state_.input_came) {
    what.midi_in = false;
    what.until = now + kInputBatch;
  } else {
    what.until = now + kLongestInputPark;
  }
  waiter_.Park(what);
  state_.looked = false;
  state_.input_came = false;
}

}  // namespace rx11
