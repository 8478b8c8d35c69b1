#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "rx11/frames.h"

namespace rx11 {

// A message as it arrived, for the monitor. `bytes` are the ones that crossed the wire, as the
// MIDI log writes them: a message under running status is its data bytes alone. `status` is
// the status it stands under (for running status the one before it; 0 for a data byte with no
// status to belong to). `length` counts every byte, also those of a long system-exclusive
// message past the kKeptBytes kept. `cut`: another status byte came before the message was
// complete (a system-exclusive message before its F7, a channel message before its data).
struct ArrivedMessage {
  std::vector<uint8_t> bytes;
  uint8_t status = 0;
  size_t length = 0;
  bool cut = false;
};

// Cuts what arrives at MIDI IN into messages, each handed to the sink as it completes:
// - a real-time byte (F8-FF) is a message of its own at once, wherever it falls, inside a
//   system-exclusive message too, and what it interrupted goes on;
// - channel messages take their data bytes, running status included; system common messages
//   (F1-F7) cancel running status;
// - system exclusive runs from F0 to F7; any other status byte but a real-time one cuts it;
// - a data byte with no status to belong to is a message of its own, so that it is shown as it
//   comes, not held until the next status byte.
// The message handed to the sink is valid only during the call.
class MessageReader {
 public:
  using Sink = std::function<void(const ArrivedMessage& message)>;

  // Enough to tell a whole pattern/song dump from a longer message; the bytes after these are
  // counted, not kept, so that a message without end never grows the program.
  static constexpr size_t kKeptBytes = message::kPatternSongDumpSize + 1;

  explicit MessageReader(Sink sink);

  void Take(uint8_t byte);

 private:
  void TakeStatus(uint8_t status);
  void TakeData(uint8_t byte);
  // Opens a message under `status`, empty: its first byte is yet to be kept.
  void Begin(uint8_t status, size_t data_bytes);
  void Keep(uint8_t byte);
  void Emit(bool cut);
  // A message of one byte, beside the pending one: a real-time byte, or a lone data byte
  // (`status` 0).
  void EmitSingle(uint8_t byte, uint8_t status);

  Sink sink_;
  ArrivedMessage pending_;
  bool open_ = false;           // pending_ holds a message begun and not complete
  size_t data_wanted_ = 0;      // data bytes the pending channel or common message still lacks
  uint8_t running_status_ = 0;  // 0 when none
  ArrivedMessage single_;       // a real-time byte or a lone data byte
};

}  // namespace rx11
