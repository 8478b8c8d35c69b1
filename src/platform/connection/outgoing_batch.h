#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rx11 {

// What a byte-stream device holds back of MIDI OUT, so that a system-exclusive message reaches
// it in writes of up to kCapacity bytes rather than one write a byte: a one-byte write to a
// pseudo terminal costs about 4 us of processor time, which for a dump of 8,210 bytes is more
// than 1% of a processor over its 2.6 s on the wire. As the device is given bytes at the
// cable's pace, each write is also a wake-up of the program (about 0.1 ms of processor time
// each), so a batch is as large as the lead on the cable allows. Only the data bytes inside a
// system-exclusive message wait. The byte that ends it (F7 or another status byte), a real-time
// byte, and every byte outside such a message make what is held due at once, so the end of a
// message never stays in the program waiting for a later message to push it out.
class OutgoingBatch {
 public:
  // 20.48 ms on the wire: the most a count of bytes sent can be ahead of the device; 49
  // writes a second at the cable's pace.
  static constexpr size_t kCapacity = 64;

  // Only while not Due().
  void Add(uint8_t byte);
  // Whether what is held must be handed to the device before another byte is added.
  bool Due() const { return size_ == kCapacity || (size_ > 0 && ends_message_); }
  std::span<const uint8_t> Held() const { return {bytes_.data(), size_}; }
  // The first `count` bytes held have been handed over.
  void Taken(size_t count);

 private:
  std::array<uint8_t, kCapacity> bytes_{};
  size_t size_ = 0;
  bool in_sysex_ = false;
  bool ends_message_ = false;  // a byte held ends a message or stands outside one
};

}  // namespace rx11
