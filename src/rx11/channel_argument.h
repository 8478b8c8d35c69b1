#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rx11 {

// The 0-based system-exclusive channel from the command line's CHANNEL argument, 1-16, taken
// with the program's number conversion (`$10` is 16); channel 1 when there is none. Anything
// else ends the program with exit_status::kUsage and a message that quotes the argument with
// its control codes shown as '?'.
uint8_t SysExChannelArgument(const std::optional<std::string>& argument);

}  // namespace rx11
