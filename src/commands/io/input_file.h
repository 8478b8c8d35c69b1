#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/file_system.h"

namespace rx11 {

// The whole of the input `name`, a regular file, a pipe or a FIFO, or standard input for `-`,
// read to its end in pieces sized for it (a regular file's size is known before, a stream's
// pieces grow as its bytes come), so that a small one costs little memory and few reads. Ends
// the program where it cannot be had: exit_status::kNoInput for one that is missing, cannot be
// opened, is neither a file nor a pipe, is a terminal on standard input, or is standard input
// that was closed when the program began ("rx11: standard input is closed");
// exit_status::kIoError for a read error; exit_status::kDataError for one of more than `limit`
// bytes: "NAME is larger than `larger_than` (more than LIMIT)". Messages call it InputName.
std::vector<uint8_t> ReadInputFile(FileSystem& files, const std::string& name, size_t limit,
                                   const std::string& larger_than);

}  // namespace rx11
