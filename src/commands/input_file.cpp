/*
 * Reads a file in chunks onto the end of a byte vector, closing the handle after a failed read
 * too.
 */
#include "commands/input_file.h"

namespace rx11 {
namespace {

constexpr size_t kChunk = 64 * 1024;

}  // namespace

int ReadWholeFile(FileSystem& files, const std::string& name, size_t limit,
                  std::vector<uint8_t>& bytes) {
  int handle = -1;
  const int opened = files.OpenForReading(name, handle);
  if (opened != 0) return opened;
  int error = 0;
  for (;;) {
    const size_t start = bytes.size();
    bytes.resize(start + kChunk);
    size_t got = 0;
    error = files.Read(handle, bytes.data() + start, kChunk, got);
    // Trims the chunk to what arrived: after 100 bytes the vector grows by 100, not by 65536.
    bytes.resize(start + got);
    if (error != 0 || got == 0 || bytes.size() > limit) break;
  }
  files.Close(handle);
  return error;
}

}  // namespace rx11
