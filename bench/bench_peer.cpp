/*
 * Hands a loaded reply out from memory, counts and folds what is sent, and builds a repeatable
 * dump to transfer.
 */
#include "bench_peer.h"

#include <algorithm>
#include <cstring>

namespace rx11::bench {

size_t InstantPeer::Receive(uint8_t* buffer, size_t capacity) {
  // Zero once the reply is used up, so a silent peer returns at once.
  const size_t n = std::min(capacity, reply_.size() - next_);
  std::memcpy(buffer, reply_.data() + next_, n);
  next_ += n;
  return n;
}

void InstantPeer::Send(uint8_t byte) {
  ++sent_;
  digest_ = digest_ * 31 + byte;
}

void InstantPeer::Load(const std::vector<uint8_t>& reply) {
  reply_ = reply;
  next_ = 0;
}

std::vector<uint8_t> PatternDump() {
  constexpr size_t kSize = 8210;
  std::vector<uint8_t> dump = {0xF0, 0x43, 0x00, 0x7E, 0x40, 0x0A};
  unsigned sum = 0;  // the checksum covers the data after the two count bytes
  while (dump.size() < kSize - 2) {
    const auto data = static_cast<uint8_t>((dump.size() * 37) & 0x7F);
    dump.push_back(data);
    sum += data;
  }
  // The outer mask keeps a sum of low bits 0 at 00 instead of 80; low bits 05 give 7B.
  dump.push_back(static_cast<uint8_t>((0x80 - (sum & 0x7F)) & 0x7F));
  dump.push_back(0xF7);
  return dump;
}

}  // namespace rx11::bench
