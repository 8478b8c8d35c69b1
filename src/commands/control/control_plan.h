#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_place.h"
#include "commands/invocation.h"

namespace rx11 {

// What a control command sends, built once for a run and a dry run alike, and those messages in
// words for the line that says what was sent.
struct ControlPlan {
  std::vector<std::vector<uint8_t>> messages;
  std::string what;
};

// Prints each message of `plan` on `place.out` as the MIDI log writes it, sends nothing, and
// says so.
int DryRun(const ControlPlan& plan, const Invocation& inv, CommandPlace& place);

}  // namespace rx11
