#include "commands/io/readdressing.h"

#include "rx11/frames.h"

namespace rx11 {
namespace {

// A Yamaha system-exclusive message (F0 43 ...) whose third byte is its device byte: a data
// byte, so that it has one to readdress.
bool IsYamahaMessage(std::span<const uint8_t> message) {
  return message.size() > message::kDeviceByte + 1 && message[0] == message::kSysExStart &&
         message[1] == message::kYamaha && message[message::kDeviceByte] < 0x80;
}

}  // namespace

size_t ReaddressYamahaMessages(std::span<std::vector<uint8_t>> messages, uint8_t channel) {
  size_t readdressed = 0;
  for (std::vector<uint8_t>& m : messages) {
    if (!IsYamahaMessage(m)) continue;
    m[message::kDeviceByte] = message::ReaddressedDeviceByte(m[message::kDeviceByte], channel);
    ++readdressed;
  }
  return readdressed;
}

}  // namespace rx11
