#pragma once

#include <string>

#include "commands/invocation.h"
#include "platform/host/file_system.h"

namespace rx11 {

// Refuses (exit_status::kCannotCreate) a --midi-log `log` that is the bank file, its .bak
// copy, or a file the command reads or writes: lines appended to any of them would corrupt a
// bank or a dump, and every later save would copy them along. Called before anything is
// opened.
void CheckMidiLogFile(FileSystem& files, const std::string& log, const Invocation& inv);

}  // namespace rx11
