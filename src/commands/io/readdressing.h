#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rx11 {

// Readdresses every Yamaha message among `messages` to `channel` (0-15) as a stored dump is
// readdressed (the device byte's low four bits become the channel, its high four, the kind of
// message, stay); every other message is left as it is. Returns how many were Yamaha messages.
size_t ReaddressYamahaMessages(std::span<std::vector<uint8_t>> messages, uint8_t channel);

}  // namespace rx11
