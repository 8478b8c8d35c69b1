/*
 * Tells from the last byte that went whether a system-exclusive message was left open, and closes
 * it with one F7 sent while the waiter is in its ending state.
 */
#include "commands/io/cut_message.h"

#include "mpu_uart/mpu_uart.h"
#include "rx11/frames.h"

namespace rx11 {
namespace {

// The waiter's parks raise nothing while it lives, and do again after it.
class Ending {
 public:
  explicit Ending(Waiter& waiter) : waiter_(waiter) { waiter_.SetEnding(true); }
  ~Ending() { waiter_.SetEnding(false); }
  Ending(const Ending&) = delete;
  Ending& operator=(const Ending&) = delete;

 private:
  Waiter& waiter_;
};

}  // namespace

bool CutInsideSysEx(std::span<const uint8_t> message, size_t written) {
  if (written == 0 || message.empty() || message[0] != message::kSysExStart) return false;
  // `written` must not exceed the message's size: of F0 43 F7, 2 gives true, 3 false.
  return message[written - 1] != message::kSysExEnd;
}

bool EndCutMessage(Pc& pc, Waiter& waiter, std::span<const uint8_t> message, size_t written) {
  if (!CutInsideSysEx(message, written)) return false;
  Ending ending(waiter);
  return MpuSendWithin(pc, message::kSysExEnd, kMessageEndLimit);
}

}  // namespace rx11
