#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/host/file_system.h"

namespace rx11 {

// A .syx file whole, or what standard input holds for `-` (ReadInputFile: a missing or
// unreadable file ends the program with exit_status::kNoInput, a read error with
// exit_status::kIoError, one larger than any sysex file the program deals in with
// exit_status::kDataError).
std::vector<uint8_t> ReadSyxFile(FileSystem& files, const std::string& name);

// Ends the program with exit_status::kCannotCreate when `name` leads to a folder or anything
// else but a file (said before the next, which --force would not mend), when something has the
// name and `replace` is not given, or when it is the bank file `bank_file`; for a command to
// call before it does its work.
void CheckSyxFileFree(FileSystem& files, const std::string& name, bool replace,
                      const std::string& bank_file);

// Writes `bytes` as the file `name` (CheckSyxFileFree first): to a file beside it, flushed,
// then renamed into place, so that `name` is never half written. A new file gets mode 0666 less
// the umask; a file replaced keeps its permission bits, and its owner and group where the user
// may give them (a line on `notices` says so where not). A failure ends the program (73 a file
// that may not be created, 74 a write error) with `name` as it was.
void WriteSyxFile(FileSystem& files, const std::string& name, std::span<const uint8_t> bytes,
                  bool replace, const std::string& bank_file, std::ostream& notices);

}  // namespace rx11
