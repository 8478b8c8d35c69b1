#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/file_system.h"

namespace rx11 {

// Reads the whole file `name` into `bytes`, stopping once it holds more than `limit` bytes (so
// that a caller tells a file that is too large by its size, without reading it all). Returns 0,
// or the operating system's error number from the open or a read (ENOENT: there is no such
// file).
int ReadWholeFile(FileSystem& files, const std::string& name, size_t limit,
                  std::vector<uint8_t>& bytes);

}  // namespace rx11
