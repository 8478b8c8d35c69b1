#include "rx11/bank_lock.h"

#include <cerrno>

namespace rx11 {

namespace {

// Versions let go before giving up: only a writer that keeps replacing the file, which holds it
// locked all the while, can make an open miss this often.
constexpr int kAttempts = 16;

int Open(FileSystem& files, std::string_view name, LockMode mode, int& handle) {
  return mode == LockMode::kShared ? files.OpenForReading(name, handle)
                                   : files.OpenExisting(name, handle);
}

int Lock(FileSystem& files, LockMode mode, int handle) {
  return mode == LockMode::kShared ? files.LockShared(handle) : files.LockExclusive(handle);
}

}  // namespace

bool StillUnder(FileSystem& files, std::string_view name, int handle) {
  FileInfo there, open;
  return files.Inspect(name, true, there) == 0 && files.InspectOpen(handle, open) == 0 &&
         there.kind != FileKind::kMissing && there.id == open.id;
}

int OpenLocked(FileSystem& files, std::string_view name, LockMode mode, int& handle,
               FileOp& failed) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    failed = FileOp::kOpen;
    int error = Open(files, name, mode, handle);
    if (error != 0) return error;
    failed = FileOp::kLock;
    error = Lock(files, mode, handle);
    if (error == 0 && StillUnder(files, name, handle)) return 0;
    files.Close(handle);
    handle = -1;
    if (error != 0) return error;
  }
  return EWOULDBLOCK;
}

int FollowName(FileSystem& files, std::string_view name, LockMode mode, int& handle, bool& moved,
               FileOp& failed) {
  moved = false;
  if (StillUnder(files, name, handle)) return 0;
  int current = -1;
  const int error = OpenLocked(files, name, mode, current, failed);
  if (error != 0) return error;
  // The old file was only read or written through this handle, each write flushed: its close
  // has nothing left to report.
  files.Close(handle);
  handle = current;
  moved = true;
  return 0;
}

}  // namespace rx11
