#pragma once

#include <string_view>

#include "platform/host/file_system.h"

namespace rx11 {

// How a run holds the bank file: shared to read it (any number of readers at once), exclusive
// to write it (no one else).
enum class LockMode { kShared, kExclusive };

// Opens the bank file `name` (for reading and writing, or with kShared for reading only) and
// locks the file itself without waiting. A writer puts each new version in place already
// locked, so the lock holds across its writes, whatever names lead to the file and whatever
// happens to names beside it; a version replaced between the open and the lock is let go and
// the new one opened. Returns 0 or the operating system's error number, with `failed` the step
// (FileOp::kOpen or FileOp::kLock); EWOULDBLOCK when another open holds the file.
int OpenLocked(FileSystem& files, std::string_view name, LockMode mode, int& handle,
               FileOp& failed);

// Whether `name` still leads to the file open as `handle`.
bool StillUnder(FileSystem& files, std::string_view name, int handle);

// Makes `handle` the file `name` leads to now. Where a program that takes no lock (mv, a copy,
// another tool) put another file under the name since `handle` was opened, that one is opened
// and locked as OpenLocked does and the old one let go (`moved`), so that what the caller reads
// and writes next is of the file the name gives. Returns 0 or the operating system's error
// number, with `failed` the step; `handle` is then the old file still.
int FollowName(FileSystem& files, std::string_view name, LockMode mode, int& handle, bool& moved,
               FileOp& failed);

}  // namespace rx11
