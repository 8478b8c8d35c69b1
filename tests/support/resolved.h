#pragma once

#include <string>
#include <vector>

#include "commands/invocation.h"

namespace rx11::testing {

// The invocation a command line of `args` (after the program's name) resolves to, as main
// resolves it; a refusal ends it with ProgramExit.
Invocation Resolved(const std::vector<std::string>& args);

}  // namespace rx11::testing
