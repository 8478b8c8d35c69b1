#pragma once

#include <functional>

#include "platform/program_exit.h"

namespace rx11::testing {

// Runs `action`, which must end the program, and returns the ProgramExit it ended with. An
// action that returns fails the test and gives status -1.
ProgramExit ExitOf(const std::function<void()>& action);

}  // namespace rx11::testing
