// The MIDI framer against a model of the framing rules, and the message assembler against the
// framer: the first input byte says how often the stream is flushed (0: only at its end), the
// rest is the byte stream.

#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "platform/connection/midi_assembler.h"
#include "platform/connection/midi_framer.h"

namespace {

using Message = std::vector<uint8_t>;
using Messages = std::vector<Message>;

bool IsRealTime(uint8_t b) {
  return b >= 0xF8;
}
bool IsStatus(uint8_t b) {
  return b >= 0x80;
}
bool IsChannelStatus(uint8_t b) {
  return b >= 0x80 && b < 0xF0;
}

// Data bytes a status byte takes: note off/on, key pressure, control change and pitch bend two;
// program change and channel pressure one; song position two; time code and song select one;
// the rest of the system common messages none.
size_t DataBytesOf(uint8_t status) {
  if (status < 0xC0) return 2;
  if (status < 0xE0) return 1;
  if (status < 0xF0) return 2;
  if (status == 0xF2) return 2;
  if (status == 0xF1 || status == 0xF3) return 1;
  return 0;
}

// The framing rules of the framer's contract, applied to a whole stream.
class ReferenceFramer {
 public:
  void Feed(uint8_t b) {
    if (IsRealTime(b)) {
      out.push_back({b});
    } else if (IsStatus(b)) {
      Status(b);
    } else {
      Data(b);
    }
  }
  void Flush() {
    if (!current_.empty()) out.push_back(current_);
    current_.clear();
    kind_ = Kind::kNone;
  }

  Messages out;

 private:
  enum class Kind { kNone, kSysEx, kMessage, kRun };

  void Status(uint8_t b) {
    if (b == 0xF7 && kind_ == Kind::kSysEx) {
      current_.push_back(b);
      Flush();
      return;
    }
    Flush();
    current_ = {b};
    if (b == 0xF0) {
      kind_ = Kind::kSysEx;
      running_ = 0;
      return;
    }
    running_ = IsChannelStatus(b) ? b : 0;
    Begin(DataBytesOf(b));
  }

  void Data(uint8_t b) {
    if (kind_ == Kind::kMessage) {
      current_.push_back(b);
      Begin(missing_ - 1);
    } else if (kind_ == Kind::kSysEx || kind_ == Kind::kRun) {
      current_.push_back(b);
    } else if (running_ != 0) {
      current_ = {b};
      Begin(DataBytesOf(running_) - 1);
    } else {
      current_ = {b};
      kind_ = Kind::kRun;
    }
  }

  // The message under way lacks `missing` data bytes.
  void Begin(size_t missing) {
    kind_ = Kind::kMessage;
    missing_ = missing;
    if (missing_ == 0) Flush();
  }

  Message current_;
  Kind kind_ = Kind::kNone;
  size_t missing_ = 0;
  uint8_t running_ = 0;
};

std::string Describe(const Messages& messages) {
  std::string text;
  for (const Message& m : messages) text += "[" + rx11::fuzz::Hex(m) + "] ";
  return text;
}

// What the assembler must make of the framer's messages: a message sent with running status
// gets the status in force back; nothing else changes.
Messages WithStatusRestored(const Messages& framed) {
  Messages restored;
  uint8_t running = 0;
  for (const Message& m : framed) {
    const uint8_t first = m.front();
    if (IsStatus(first) && !IsRealTime(first)) running = IsChannelStatus(first) ? first : 0;
    Message whole = m;
    if (!IsStatus(first) && running != 0) whole.insert(whole.begin(), running);
    restored.push_back(whole);
  }
  return restored;
}

// Real-time bytes stand alone; a message holds one status byte, at its front (a system-exclusive
// message may end with F7); a channel message holds no more data bytes than its status takes.
void CheckShape(const Message& m) {
  RX11_FUZZ_CHECK(!m.empty(), "an empty message");
  for (size_t i = 0; i < m.size(); ++i) {
    RX11_FUZZ_CHECK(!IsRealTime(m[i]) || m.size() == 1, rx11::fuzz::Hex(m));
    const bool sysex_end = m[0] == 0xF0 && i == m.size() - 1 && m[i] == 0xF7;
    RX11_FUZZ_CHECK(i == 0 || !IsStatus(m[i]) || sysex_end, rx11::fuzz::Hex(m));
  }
  if (IsChannelStatus(m[0])) {
    RX11_FUZZ_CHECK(m.size() <= 1 + DataBytesOf(m[0]), rx11::fuzz::Hex(m));
  }
}

// Every byte is in exactly one message, in the order of the stream but for real-time bytes,
// which go out at once.
void CheckNothingLost(std::span<const uint8_t> stream, const Messages& framed) {
  Message in_order, real_time;
  for (uint8_t b : stream) (IsRealTime(b) ? real_time : in_order).push_back(b);
  Message other, framed_real_time;
  for (const Message& m : framed) {
    Message& into = IsRealTime(m[0]) ? framed_real_time : other;
    into.insert(into.end(), m.begin(), m.end());
  }
  RX11_FUZZ_CHECK(other == in_order, "bytes lost or moved");
  RX11_FUZZ_CHECK(framed_real_time == real_time, "real-time bytes lost or moved");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rx11::fuzz::Input input(data, size);
  const size_t flush_every = input.Byte();
  const std::span<const uint8_t> stream = input.Rest();

  Messages framed, assembled;
  rx11::MidiFramer framer(
      [&](std::span<const uint8_t> m) { framed.emplace_back(m.begin(), m.end()); });
  rx11::MidiAssembler assembler(
      [&](std::span<const uint8_t> m) { assembled.emplace_back(m.begin(), m.end()); });
  ReferenceFramer reference;
  for (size_t i = 0; i < stream.size(); ++i) {
    framer.Feed(stream[i]);
    assembler.Feed(stream[i]);
    reference.Feed(stream[i]);
    if (flush_every != 0 && (i + 1) % flush_every == 0) {
      framer.Flush();
      assembler.Flush();
      reference.Flush();
    }
  }
  framer.Flush();
  assembler.Flush();
  reference.Flush();

  RX11_FUZZ_CHECK(framed == reference.out,
                  "framed " + Describe(framed) + "\n  expected " + Describe(reference.out));
  for (const Message& m : framed) CheckShape(m);
  CheckNothingLost(stream, framed);
  const Messages expected = WithStatusRestored(framed);
  RX11_FUZZ_CHECK(assembled == expected,
                  "assembled " + Describe(assembled) + "\n  expected " + Describe(expected));
  for (const Message& m : assembled) CheckShape(m);
  return 0;
}
