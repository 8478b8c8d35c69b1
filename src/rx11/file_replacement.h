#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/file_system.h"

namespace rx11 {

// The folder that holds the file `name` gives ("." when the name has none).
std::string FolderOf(std::string_view name);

// A new version of a file, written beside it under a name of its own until it takes the
// file's place in one step: the file is only ever its old version or the whole new one,
// whatever happens during the write (a kill, a power loss, an I/O error part-way).
struct Replacement {
  std::string target;     // the file replaced: the name given, symbolic links followed
  std::string temp;       // target + ".tmp", holding the new version until it takes its place
  int handle = -1;        // the new version, open for reading and writing
  bool in_place = false;  // the new version is under the target's name
};

// Each returns 0 or the operating system's error number.

// Creates the temporary file for `name`'s new version with permission bits `bits`; one that a
// killed run left behind is removed first.
int BeginReplacement(FileSystem& files, std::string_view name, uint32_t bits, Replacement& r);
// Flushes the new version to the disk, puts it in the target's place and flushes the folder.
// Once it succeeds, r.handle is the file under the target's name, the caller's to close. When
// it fails the target is as it was, save where the file system cannot exchange two names and
// the folder's flush fails after the new version has taken its place.
int CommitReplacement(FileSystem& files, Replacement& r);
// After a failure: closes the new version and removes it unless it is in the target's place.
void AbandonReplacement(FileSystem& files, Replacement& r);

}  // namespace rx11
