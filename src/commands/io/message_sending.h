#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "commands/io/progress.h"
#include "platform/clock.h"
#include "platform/mpu401/waiter.h"
#include "platform/pc/pc.h"

namespace rx11 {

// Sends `messages` in order through the interface, each whole before the next, with `pause`
// after each but the last, counted from the moment the interface took the message's last byte
// (the instrument needs the gap after a message, whatever the message's length). A signal that
// ends the program while they go ends it with a line saying how many went whole ("rx11:
// interrupted after 3 of 17 messages").
void SendMessages(Pc& pc, Waiter& waiter, std::span<const std::vector<uint8_t>> messages,
                  Duration pause, Progress& progress);

}  // namespace rx11
