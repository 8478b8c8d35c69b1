// The MPU-401 interface model with the simulated instrument behind it, against a model of both
// written from their contracts: the input picks the interface's variant, a fast or a timed
// instrument, then a script of port reads and writes, dump requests, dumps and the passing of
// time. Every status and data byte read and every byte that reaches the instrument must be what
// the models say; the poller is parked only at a poll that found nothing, waiting for MIDI IN
// exactly when the model has it wait for that, and wakes in time (a few milliseconds' slack).

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/connection/midi_connection.h"
#include "platform/connection/midi_framer.h"
#include "platform/mpu401/mpu401.h"
#include "platform/mpu401/mpu401_ports.h"
#include "platform/mpu401/waiter.h"
#include "rx11/frames.h"
#include "sim/initial_memory.h"
#include "sim/simulated_rx11.h"
#include "support/fakes.h"

namespace {

using rx11::Duration;
using rx11::Time;
using rx11::message::Dump;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr uint16_t kData = 0x330;
constexpr uint16_t kStatus = 0x331;
constexpr uint8_t kAck = 0xFE;

// The contracts' figures: a reset keeps the interface busy for a millisecond; a byte takes
// 320 us on the MIDI wire.
constexpr Duration kResetBusy = milliseconds(1);
constexpr Duration kByteTime = microseconds(320);
// The interface takes what has arrived in chunks of this many bytes, and only when its data
// port has none left; in intelligent mode each chunk it takes is dropped. After a reset it
// drops what arrived before it a chunk at a time, at each look at whether it is busy, and shows
// busy until a chunk comes up short.
constexpr size_t kChunk = 256;
// How long a park may last: one during a reset may end a few milliseconds after the reset's
// busy time, one while the reset drops what arrived before it a few milliseconds after it
// began (a chunk at each wake: the 64 KiB a stack holds must go well within the poller's 2 s
// limit), any other well within that limit, so that the poller's own limits get checked.
constexpr Duration kParkSlack = milliseconds(5);
constexpr Duration kLongestPark = milliseconds(1000);
// Replies left unread pile up at the data port; the script stops asking for more before they
// reach the bound of the queues, where the oldest bytes would go.
constexpr size_t kMostUnread = 48 * 1024;

// What the program sends to the instrument, recorded on its way.
class Recorder final : public rx11::MidiConnection {
 public:
  explicit Recorder(std::unique_ptr<rx11::MidiConnection> inner) : inner_(std::move(inner)) {}
  const std::string& Name() const override { return inner_->Name(); }
  size_t Receive(uint8_t* buffer, size_t capacity) override {
    return inner_->Receive(buffer, capacity);
  }
  bool CanSend() override { return inner_->CanSend(); }
  void Send(uint8_t byte) override {
    sent.push_back(byte);
    inner_->Send(byte);
  }
  std::vector<uint8_t> sent;

 private:
  std::unique_ptr<rx11::MidiConnection> inner_;
};

// The instrument as its contract states it: answers a dump request on any channel with its
// memory of that dump readdressed to the channel, takes a well-formed dump as its new memory;
// its replies leave one byte every 320 us after the last, or at once when fast.
class ModelInstrument {
 public:
  explicit ModelInstrument(bool fast)
      : fast_(fast), framer_([this](std::span<const uint8_t> m) { Take(m); }) {
    memory_[0] = rx11::sim::InitialDump(Dump::kPatternSong);
    memory_[1] = rx11::sim::InitialDump(Dump::kParameter);
  }

  void Receive(uint8_t b, Time now) {
    now_ = now;
    framer_.Feed(b);
  }
  // Up to `most` bytes that have left the instrument by `now`.
  std::vector<uint8_t> Take(size_t most, Time now) {
    std::vector<uint8_t> out;
    while (out.size() < most && !wire_.empty() && (fast_ || next_due_ <= now)) {
      out.push_back(wire_.front());
      wire_.pop_front();
      next_due_ += kByteTime;
    }
    return out;
  }
  size_t Pending() const { return wire_.size(); }

 private:
  static constexpr std::array<uint8_t, 2> kType = {0x7E, 0x0B};
  static constexpr std::array<size_t, 2> kSize = {8210, 196};

  void Take(std::span<const uint8_t> m) {
    for (size_t kind = 0; kind < 2; ++kind) {
      if (m.size() == 5 && m[0] == 0xF0 && m[1] == 0x43 && (m[2] & 0xF0) == 0x20 &&
          m[3] == kType[kind] && m[4] == 0xF7) {
        std::vector<uint8_t> reply = memory_[kind];
        reply[2] = static_cast<uint8_t>((reply[2] & 0xF0) | (m[2] & 0x0F));
        if (wire_.empty()) next_due_ = std::max(next_due_, now_);
        wire_.insert(wire_.end(), reply.begin(), reply.end());
        return;
      }
      if (IsDump(m, kind)) {
        memory_[kind].assign(m.begin(), m.end());
        return;
      }
    }
  }

  // F0 43 0n, the type, the count of data bytes in two 7-bit bytes, data below 80, a checksum
  // below 80 and F7.
  static bool IsDump(std::span<const uint8_t> m, size_t kind) {
    if (m.size() != kSize[kind]) return false;
    const size_t count = kSize[kind] - 8;
    if (m[0] != 0xF0 || m[1] != 0x43 || m[2] > 0x0F || m[3] != kType[kind]) return false;
    if (m[4] != count >> 7 || m[5] != (count & 0x7F) || m.back() != 0xF7) return false;
    return std::all_of(m.begin() + 6, m.end() - 1, [](uint8_t b) { return b < 0x80; });
  }

  bool fast_;
  rx11::MidiFramer framer_;
  std::array<std::vector<uint8_t>, 2> memory_;
  std::deque<uint8_t> wire_;
  Time next_due_{};
  Time now_{};
};

// The interface as its contract states it.
struct ModelInterface {
  ModelInterface(rx11::Mpu401::Variant v, ModelInstrument& i) : variant(v), instrument(i) {}

  rx11::Mpu401::Variant variant;
  ModelInstrument& instrument;
  bool uart = false;
  std::deque<uint8_t> queue;
  uint8_t last_read = 0;
  std::optional<Time> busy_until;  // of the last reset
  bool draining = false;           // dropping what arrived before the last reset
  // Polls in a row that found nothing; the poller is parked at the third.
  static constexpr unsigned kIdlePollsBeforePark = 3;
  unsigned idle_polls = 0;
  // After a look at MIDI IN that found less than a chunk, a status read looks again only after
  // a command, or at the poll that would park the poller when it has not looked since it was
  // last parked or wrote.
  bool more_input = true;
  bool looked = false;
  bool input_came = false;  // MIDI IN bytes were taken since the poller was last parked
  // The last status read showed the interface busy: a read that finds it ready again finds
  // something, so that a poller waiting to write is not parked once it may.
  bool awaiting_room = false;

  bool LooksAtMidiIn() const {
    return more_input || (idle_polls + 1 >= kIdlePollsBeforePark && !looked);
  }
  void Found(bool something) {
    if (something) {
      idle_polls = 0;
    } else if (++idle_polls >= kIdlePollsBeforePark) {
      idle_polls = 0;
    }
  }
  std::vector<uint8_t> sent;

  bool Resetting(Time now) const { return busy_until && now < *busy_until; }
  // Whether the interface is busy, at a look that drops a chunk while it drains.
  bool Busy(Time now) {
    if (draining) draining = instrument.Take(kChunk, now).size() == kChunk;
    return draining || Resetting(now);
  }

  void Pull(Time now) {
    const std::vector<uint8_t> arrived = instrument.Take(kChunk, now);
    more_input = arrived.size() == kChunk;
    looked = true;
    if (!arrived.empty()) input_came = true;
    if (uart) queue.insert(queue.end(), arrived.begin(), arrived.end());
  }
  // The status, and whether the poll found something to do.
  std::pair<uint8_t, bool> ReadStatus(Time now) {
    const bool busy = Busy(now);
    const bool ready_again = awaiting_room && !busy;
    awaiting_room = busy;
    if (queue.empty() && LooksAtMidiIn()) Pull(now);
    const bool empty = queue.empty();
    const uint8_t status = 0x3F | (busy ? 0x40 : 0) | (empty ? 0x80 : 0);
    const bool productive = (!busy && !empty) || ready_again;
    Found(productive);
    return {status, productive};
  }
  std::pair<uint8_t, bool> ReadData(Time now) {
    if (queue.empty()) Pull(now);
    Found(!queue.empty());
    if (queue.empty()) return {variant.empty_read_gives_ack ? kAck : last_read, false};
    last_read = queue.front();
    queue.pop_front();
    return {last_read, true};
  }
  void WriteCommand(uint8_t command, Time now) {
    more_input = true;
    looked = false;
    if (Busy(now)) return;
    Found(true);
    if (command == 0xFF) {
      const bool ack = !uart || variant.ack_reset_in_uart;
      uart = false;
      queue.clear();
      draining = true;
      if (ack) queue.push_back(kAck);
      busy_until = now + kResetBusy;
      return;
    }
    if (uart) return;
    if (command == 0x3F) uart = true;
    queue.push_back(kAck);
  }
  void WriteData(uint8_t b, Time now) {
    if (Busy(now) || !uart) return;
    Found(true);
    looked = false;
    sent.push_back(b);
    instrument.Receive(b, now);
  }
};

// What a park must look like at the poll under way.
struct ParkRules {
  bool allowed = false;  // the poll found nothing to do
  bool midi_in = false;  // the poller waits for MIDI IN: UART mode and nothing queued
  Time latest{};         // the last moment the park may end
};

class CheckingWaiter final : public rx11::Waiter {
 public:
  explicit CheckingWaiter(const rx11::Clock& clock) : clock_(clock) {}
  void Park(const rx11::WaitFor& what) override {
    if (parked) parked();
    RX11_FUZZ_CHECK(rules.allowed, "a park at a poll that found something to do");
    RX11_FUZZ_CHECK(what.midi_in == rules.midi_in,
                    "waits for MIDI IN: " + std::to_string(what.midi_in));
    RX11_FUZZ_CHECK(!what.midi_out, "waits for MIDI OUT, which always has room");
    RX11_FUZZ_CHECK(what.until && *what.until >= clock_.Now(), "a park without a limit");
    RX11_FUZZ_CHECK(*what.until <= rules.latest,
                    "a park of " + std::to_string((*what.until - clock_.Now()).count()) +
                        " ns, past its time by " +
                        std::to_string((*what.until - rules.latest).count()) + " ns");
  }
  ParkRules rules;
  std::function<void()> parked;  // the model's side of a park

 private:
  const rx11::Clock& clock_;
};

class Run {
 public:
  Run(rx11::fuzz::Input& in, rx11::Mpu401::Variant variant, bool fast)
      : in_(in),
        recorder_(rx11::MakeSimulatedRx11(clock_, fast)),
        model_instrument_(fast),
        model_(variant, model_instrument_),
        mpu_(recorder_, clock_, waiter_, variant) {
    waiter_.parked = [this] {
      model_.looked = false;
      model_.input_came = false;
    };
  }

  void Step() {
    switch (in_.Byte() % 10) {
      case 0:
      case 1:
        return ReadStatus();
      case 2:
      case 3:
        return ReadData();
      case 4: {
        const uint8_t pick = in_.Byte();
        return WriteCommand(pick < 96 ? 0xFF : pick < 192 ? 0x3F : in_.Byte());
      }
      case 5:
        return WriteData(in_.Byte());
      case 6:
        return SendRequest();
      case 7:
        return SendDump();
      case 8:
        return Pass();
      case 9: {
        const auto port = static_cast<uint16_t>(0x332 + in_.Byte());
        mpu_.Out(port, in_.Byte());
        RX11_FUZZ_CHECK(mpu_.In(port) == 0xFF, "port " + std::to_string(port) + " does not float");
        return;
      }
    }
  }

  void Finish() {
    RX11_FUZZ_CHECK(recorder_.sent == model_.sent,
                    "the instrument received " + std::to_string(recorder_.sent.size()) +
                        " bytes, expected " + std::to_string(model_.sent.size()));
  }

 private:
  Time Now() const { return clock_.Now(); }

  void ReadStatus() {
    const auto [expected, productive] = model_.ReadStatus(Now());
    Expect(productive);
    const uint8_t status = mpu_.In(kStatus);
    RX11_FUZZ_CHECK(status == expected,
                    "status " + std::to_string(status) + ", expected " + std::to_string(expected));
  }
  void ReadData() {
    const auto [expected, productive] = model_.ReadData(Now());
    Expect(productive);
    const uint8_t data = mpu_.In(kData);
    RX11_FUZZ_CHECK(data == expected,
                    "data " + std::to_string(data) + ", expected " + std::to_string(expected));
  }
  void WriteCommand(uint8_t command) {
    model_.WriteCommand(command, Now());
    Expect(true);
    mpu_.Out(kStatus, command);
    CheckMode();
  }
  void WriteData(uint8_t b) {
    model_.WriteData(b, Now());
    Expect(true);
    mpu_.Out(kData, b);
    RX11_FUZZ_CHECK(recorder_.sent.size() == model_.sent.size(),
                    "byte " + std::to_string(b) + " reached the instrument wrongly");
  }
  void CheckMode() {
    const bool uart = mpu_.mode() == rx11::Mpu401::Mode::kUart;
    RX11_FUZZ_CHECK(uart == model_.uart, "mode " + std::to_string(uart));
  }
  // The rules for a park during the next port access.
  void Expect(bool productive) {
    waiter_.rules.allowed = !productive;
    // While bytes keep coming the poller sleeps a batch's time without waking for MIDI IN.
    const bool batch = !model_.Resetting(Now()) && !model_.draining && model_.input_came;
    waiter_.rules.midi_in = model_.uart && model_.queue.empty() && !batch;
    if (model_.Resetting(Now())) {
      waiter_.rules.latest = *model_.busy_until + kParkSlack;
    } else if (model_.draining) {
      waiter_.rules.latest = Now() + kParkSlack;
    } else {
      waiter_.rules.latest = Now() + kLongestPark;
    }
  }

  void SendRequest() {
    const uint8_t pick = in_.Byte();
    if (model_.queue.size() + model_instrument_.Pending() > kMostUnread) return;
    const auto request = rx11::message::DumpRequest(
        pick & 0x0F, pick & 0x10 ? Dump::kParameter : Dump::kPatternSong);
    for (uint8_t b : request) WriteData(b);
  }
  // A dump of bytes from a little generator, well-formed or with one byte spoilt, as the
  // instrument would take it or refuse it.
  void SendDump() {
    const uint8_t pick = in_.Byte();
    const bool parameter = pick & 0x10;
    const size_t size = parameter ? 196 : 8210;
    std::vector<uint8_t> dump(size);
    uint32_t seed = in_.Byte() * 2654435761u + 1;
    for (uint8_t& b : dump) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 24) & 0x7F;
    }
    const size_t count = size - 8;
    dump[0] = 0xF0, dump[1] = 0x43, dump[2] = pick & 0x0F;
    dump[3] = parameter ? 0x0B : 0x7E;
    dump[4] = static_cast<uint8_t>(count >> 7), dump[5] = count & 0x7F;
    dump[size - 1] = 0xF7;
    if (pick & 0x20) dump[in_.Word() % size] = in_.Byte();
    for (uint8_t b : dump) WriteData(b);
  }
  void Pass() {
    const uint8_t amount = in_.Byte();
    clock_.Advance(amount & 0x80 ? milliseconds(20) * (amount & 0x7F) : microseconds(10) * amount);
  }

  rx11::fuzz::Input& in_;
  rx11::testing::FakeClock clock_;
  Recorder recorder_;
  ModelInstrument model_instrument_;
  ModelInterface model_;
  CheckingWaiter waiter_{clock_};
  rx11::Mpu401 mpu_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rx11::fuzz::Input in(data, size);
  const uint8_t setup = in.Byte();
  rx11::Mpu401::Variant variant;
  variant.ack_reset_in_uart = setup & 1;
  variant.empty_read_gives_ack = setup & 2;
  Run run(in, variant, (setup & 4) == 0);
  while (!in.Empty()) run.Step();
  run.Finish();
  return 0;
}
