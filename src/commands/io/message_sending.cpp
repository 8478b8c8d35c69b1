#include "commands/io/message_sending.h"

#include <string>

#include "commands/io/transfers.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

// Sleeps to an absolute deadline, so that a wake-up before it (a byte from the instrument, a
// key) never shortens the pause and one after it never adds to the next.
void SleepUntil(Waiter& waiter, const Clock& clock, Time deadline) {
  while (clock.Now() < deadline) waiter.Park(WaitFor{.until = deadline});
}

std::string Messages(size_t count) {
  return std::to_string(count) + (count == 1 ? " message" : " messages");
}

}  // namespace

void SendMessages(Pc& pc, Waiter& waiter, std::span<const std::vector<uint8_t>> messages,
                  Duration pause, Progress& progress) {
  size_t sent = 0;
  try {
    for (const std::vector<uint8_t>& message : messages) {
      if (sent > 0) SleepUntil(waiter, pc.clock, pc.clock.Now() + pause);
      SendDump(pc, waiter, message, progress);
      ++sent;
    }
  } catch (const ProgramExit& e) {
    if (!IsSignalStatus(e.status())) throw;
    progress.Ended();
    Fail(e.status(),
         "rx11: interrupted after " + std::to_string(sent) + " of " + Messages(messages.size()));
  }
}

}  // namespace rx11
