#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace rx11 {

// Cuts a MIDI byte stream into whole messages, each handed to the sink as it completes:
// - system exclusive, F0 to F7, is one message; another status byte (not real-time) ends it
//   there as it stands;
// - a real-time byte (F8-FF) is a message of its own at once, wherever it falls, and what it
//   interrupted goes on;
// - channel messages take their data bytes, running status included; a message with running
//   status is the data bytes alone, as they crossed the wire;
// - system common: F1 and F3 take one data byte, F2 two, F4, F5 and F6 none;
// - data bytes with no status to belong to are one message per run, up to the next status byte.
// A system-exclusive message or a run of data bytes that grows to kLongestPart bytes is handed
// over in parts of that length, so that what a peer sends without end never grows the program.
// The bytes handed to the sink are valid only during the call.
class MidiFramer {
 public:
  using Sink = std::function<void(std::span<const uint8_t> message)>;

  // Eight times the longest message an instrument sends (a dump of 8,210 bytes).
  static constexpr size_t kLongestPart = 64 * 1024;

  explicit MidiFramer(Sink sink) : sink_(std::move(sink)) {}

  void Feed(uint8_t byte);

  // Hands over what is pending (an incomplete message or a run of data bytes) as it stands.
  void Flush();

 private:
  void FeedStatus(uint8_t status);
  void FeedData(uint8_t byte);
  void StartMessage(uint8_t status, size_t data_bytes);
  void Emit();
  void EmitPartIfLong();

  Sink sink_;
  std::vector<uint8_t> pending_;
  bool in_sysex_ = false;
  size_t data_wanted_ = 0;      // data bytes the pending message still lacks
  uint8_t running_status_ = 0;  // 0 when none
};

}  // namespace rx11
