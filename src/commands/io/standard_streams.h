#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/host/file_system.h"

namespace rx11 {

// `-` as a FILE: standard input where a file is read, standard output where one is written.
bool IsStandardStream(const std::string& name);
// What messages call `name`, a file that is read: "standard input" for `-`.
std::string InputName(const std::string& name);
// What messages call `name`, a file that is written: "standard output" for `-`.
std::string OutputName(const std::string& name);

// Ends the program with exit_status::kCannotCreate where standard output is no place for a
// dump: a terminal, unless the dump is `text` (its bytes would act on the terminal), or the
// bank file `bank_file` itself; exit_status::kIoError where there is no standard output (one
// closed when the program began: "rx11: standard output is closed"). For a
// command to call before it does its work.
void CheckStandardOutput(FileSystem& files, bool text, const std::string& bank_file);

// Writes `bytes` on standard output as they are. A failed write ends the program with
// exit_status::kIoError: "rx11: cannot write the output: REASON", or the line for a closed one.
void WriteStandardOutput(FileSystem& files, std::span<const uint8_t> bytes);

}  // namespace rx11
