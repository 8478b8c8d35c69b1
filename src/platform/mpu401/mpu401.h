#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/clock.h"
#include "platform/connection/midi_connection.h"
#include "platform/mpu401/mpu401_ports.h"
#include "platform/mpu401/waiter.h"
#include "platform/pc/port_io.h"

namespace rx11 {

// A Roland MPU-401 compatible MIDI interface at ports 0x330 (data) and 0x331 (status and
// command), with its MIDI side on a connection. It powers up in intelligent mode; command 3F
// enters UART mode, in which data writes go to MIDI OUT and MIDI IN bytes queue for the data
// port. A poller that keeps finding nothing is parked in the Waiter, so that waiting on the
// ports costs no processor time.
//
// The interface's own parks end at a time, for the limits of the pollers it cannot see. A
// poller with no limit of its own (one that waits for MIDI IN as long as it takes) parks
// itself through the interface as a Waiter instead: for as long as it says, after which the
// interface looks at MIDI IN at the next status read, as after a park of its own.
class Mpu401 final : public PortIo, public Waiter {
 public:
  // A reset keeps the interface busy for about a millisecond.
  static constexpr Duration kResetBusy = std::chrono::milliseconds(1);

  // How real interfaces differ where the program must cope with either behaviour.
  struct Variant {
    bool ack_reset_in_uart = false;     // FF in UART mode queues FE as well
    bool empty_read_gives_ack = false;  // a data read with nothing queued returns FE
  };

  Mpu401(MidiConnection& midi, const Clock& clock, Waiter& waiter)
      : Mpu401(midi, clock, waiter, Variant{}) {}
  Mpu401(MidiConnection& midi, const Clock& clock, Waiter& waiter, Variant variant);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  // For a poller that has just read the status and found nothing waiting.
  void Park(const WaitFor& what) override;

  enum class Mode { kIntelligent, kUart };
  Mode mode() const { return state_.mode; }

 private:
  // Polls in a row that found nothing before the poller is parked, and the longest park, so
  // that the poller's own time limits still get checked. A sender reads the status before and
  // after each byte it writes, two polls that find MIDI IN empty; a third one parks. A poller
  // that waits for MIDI IN alone (a capture waiting for its reply) parks longer: each wake
  // costs about 0.1 ms of processor time, 20 wakes a second would be 0.2% of a processor, and
  // its limits need no finer check.
  static constexpr unsigned kIdlePollsBeforePark = 3;
  static constexpr Duration kLongestPark = std::chrono::milliseconds(50);
  static constexpr Duration kLongestInputPark = std::chrono::milliseconds(250);
  // While bytes keep coming (a dump at the wire rate, a byte every 320 us) a poller that has
  // taken all there was sleeps this long without waking for MIDI IN, and then takes the 31 or
  // so that came meanwhile at once: a wake a byte would cost 6% of a processor. The last bytes
  // of a reply are taken at most this late.
  static constexpr Duration kInputBatch = std::chrono::milliseconds(10);
  // A poller held up while the interface drops what arrived before a reset sleeps this long: it
  // waits for input to stop, and input that keeps coming (/dev/zero) would wake a sleep on
  // MIDI IN at once, for the whole of the poller's limit. A pull and a drop of a chunk each
  // between two parks clear the 64 KiB a stack holds at most in about 100 ms.
  static constexpr Duration kDrainPark = std::chrono::milliseconds(1);
  // Bytes taken from the connection at a time, when the data port has none left.
  static constexpr size_t kPullChunk = 256;

  struct State {
    Mode mode = Mode::kIntelligent;
    std::deque<uint8_t> input;  // bytes waiting at the data port
    uint8_t last_read = 0;      // what an empty data read returns
    bool resetting = false;     // within a reset's busy time
    bool draining = false;      // dropping what arrived before the last reset
    Time busy_until{};          // end of a reset's busy time
    unsigned idle_polls = 0;    // consecutive polls that found nothing to do
    // MIDI IN is looked at, each look being a system call on a device: at every status read
    // while the last look filled a chunk (more may wait) or after a command, and otherwise once
    // in a run of idle polls, at the one that parks the poller, unless it has looked since it
    // last wrote or was parked. A sender, which reads the status before and after each byte,
    // does not look; a receiver looks once a wake; no poller is parked without a look at what
    // has come.
    bool more_input = true;
    bool looked = false;      // since the last data write, command or park
    bool input_came = false;  // MIDI IN bytes were taken since the poller was last parked
    // The last status read showed MIDI OUT busy: its poller waits for room, which may come
    // before the poller is parked.
    bool awaiting_room = false;
  };

  uint8_t ReadStatus();
  uint8_t ReadData();
  void WriteCommand(uint8_t command);
  void WriteData(uint8_t byte);
  void Reset();
  bool LooksAtMidiIn() const;
  void PullInput();
  bool Draining();
  bool Resetting();
  bool Busy() { return Draining() || Resetting() || !midi_.CanSend(); }
  void FoundNothing();
  void FoundSomething() { state_.idle_polls = 0; }

  MidiConnection& midi_;
  const Clock& clock_;
  Waiter& waiter_;
  Variant variant_;
  State state_;
};

}  // namespace rx11
