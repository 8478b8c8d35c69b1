#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace rx11 {

// The program after its command line is taken: resets the interface into UART mode, runs the
// main menu on the 0-based system-exclusive channel, clears the screen and returns the exit
// status (0).
int RunRx11(Pc& pc, uint8_t sys_ex_channel);

}  // namespace rx11
