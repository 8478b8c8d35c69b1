#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/clock.h"
#include "platform/mpu401/waiter.h"
#include "platform/pc/pc.h"

namespace rx11 {

// How long the interface may take the F7 that ends a message cut short: a device that takes no
// byte within it is stuck or gone, and a program that is ending does not wait for it.
inline constexpr Duration kMessageEndLimit = std::chrono::milliseconds(100);

// Whether the first `written` bytes of `message` began a system-exclusive message and did not
// end it.
bool CutInsideSysEx(std::span<const uint8_t> message, size_t written);

// For a program that a signal or a failure ends while `message` goes: when the `written` bytes
// that went began a system-exclusive message and did not end it, sends its F7, where the
// interface takes it within kMessageEndLimit, so that the instrument is not left inside the
// message waiting for its end. `waiter`, the interface's, hears no signal meanwhile. Returns
// whether an F7 was sent.
bool EndCutMessage(Pc& pc, Waiter& waiter, std::span<const uint8_t> message, size_t written);

}  // namespace rx11
