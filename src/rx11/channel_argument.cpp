/*
 * Turns the user's channel 1-16 into the 0-15 that the rest of the program works with, or ends the
 * program.
 */
#include "rx11/channel_argument.h"

#include "console/argument_number.h"
#include "platform/program_exit.h"
#include "platform/text/printable.h"

namespace rx11 {

uint8_t SysExChannelArgument(const std::optional<std::string>& argument) {
  if (!argument) return 0;
  int32_t value = 0;
  if (ParseArgumentNumber(*argument, value) != 0 || value < 1 || value > 16) {
    Fail(exit_status::kUsage,
         "rx11: the system-exclusive channel must be a number from 1 to 16, not '" +
             Printable(*argument) + "'");
  }
  // The check above keeps this in range: 16 gives 15.
  return static_cast<uint8_t>(value - 1);
}

}  // namespace rx11
