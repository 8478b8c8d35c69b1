#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/file_system.h"

namespace rx11 {

// The folder that holds the file `name` gives ("." when the name has none).
std::string FolderOf(std::string_view name);

// What the program names the files it writes beside `target` before they take their place:
// the target's name, ".rx11-" and six letters or digits, so that no user's file is ever taken
// for one.
std::string TempPrefixOf(std::string_view target);

// Removes what killed runs left beside `target` under those names: regular files that no
// running rx11 holds locked, or that are the file `held` (which the caller holds) itself.
// Nothing else is ever removed; what cannot be looked at stays.
void RemoveLeftovers(FileSystem& files, std::string_view target, const FileId* held);

// Creates a file beside `target` under a name of TempPrefixOf, with permission bits `bits` less
// the umask's, and holds it locked until its handle is closed, so that RemoveLeftovers leaves it
// alone. Returns 0 or the operating system's error number.
int CreateTemp(FileSystem& files, std::string_view target, uint32_t bits, std::string& temp,
               int& handle);

// Whether a replacement follows symbolic links to the file they name (the bank file, a .syx
// file) or puts the new version in the link's own place (the undo copy).
enum class Links { kFollow, kReplace };

// A new version of a file, written beside it under a name of its own until it takes the
// file's place in one step: the file is only ever its old version or the whole new one,
// whatever happens during the write (a kill, a power loss, an I/O error part-way).
struct Replacement {
  std::string target;        // the file replaced
  std::string temp;          // holding the new version until it takes its place
  int handle = -1;           // the new version, open for reading and writing, locked
  bool in_place = false;     // the new version is under the target's name
  std::string owner_notice;  // why the new version has another owner or group; empty if not
};

// Each returns 0 or the operating system's error number.

// Creates the new version of `name`, after removing what killed runs left. With `keep` (the
// file it replaces) it gets that file's permission bits, and its owner and group where the
// user may give them; else it is a new file of mode 0666 less the umask.
int BeginReplacement(FileSystem& files, std::string_view name, Links links, const FileInfo* keep,
                     Replacement& r);
// Flushes the new version to the disk, puts it in the target's place and flushes the folder.
// Once it succeeds, r.handle is the file under the target's name, the caller's to close. When
// it fails the target is as it was, save where the file system cannot exchange two names and
// the folder's flush fails after the new version has taken its place.
int CommitReplacement(FileSystem& files, Replacement& r);
// After a failure: closes the new version and removes it unless it is in the target's place.
void AbandonReplacement(FileSystem& files, Replacement& r);

}  // namespace rx11
