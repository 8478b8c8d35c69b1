#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/connection/midi_connection.h"
#include "platform/mpu401/waiter.h"
#include "platform/pc/keyboard.h"

namespace rx11::bench {

// An instrument in the same process that answers at once: every byte of its reply is waiting
// at MIDI IN as soon as it is loaded, and MIDI OUT takes every byte.
class InstantPeer final : public MidiConnection {
 public:
  const std::string& Name() const override { return name_; }
  size_t Receive(uint8_t* buffer, size_t capacity) override;
  bool CanSend() override { return true; }
  void Send(uint8_t byte) override;

  void Load(const std::vector<uint8_t>& reply);
  size_t SentCount() const { return sent_; }
  // Folds every byte sent, so that a send loop cannot be optimised away unseen.
  uint32_t SentDigest() const { return digest_; }

 private:
  std::string name_ = "bench";
  std::vector<uint8_t> reply_;
  size_t next_ = 0;
  size_t sent_ = 0;
  uint32_t digest_ = 0;
};

// A waiter that never sleeps: the poller spins on the ports, as a plain busy poll does.
class SpinWaiter final : public Waiter {
 public:
  void Park(const WaitFor&) override { ++parks; }
  size_t parks = 0;
};

// The 8210 bytes of a pattern/song dump: F0 43 00 7E 40 0A, 8202 data bytes of 0-7F, a
// checksum, F7. Data bytes never hold FE, which the receive routine would skip.
std::vector<uint8_t> PatternDump();

}  // namespace rx11::bench
