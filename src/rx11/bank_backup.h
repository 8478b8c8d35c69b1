#pragma once

#include <string>
#include <string_view>

#include "platform/host/file_system.h"

namespace rx11 {

// How the undo copy holds the file: as a second name of the file itself where the file system
// gives one (for a file about to be replaced, which leaves that name untouched), or always as a
// copy of its own (for a file about to be written in place, which a second name would see).
enum class BackupForm { kLinkOrCopy, kCopy };

// The name of the undo copy of the bank file `name`: `name`.bak.
std::string BackupName(std::string_view name);

// Makes `name`.bak the bank file open as `handle` as it stands, so that copying it back undoes
// every write after it: in the form `form` asks for, a copy flushed to the disk. It is always
// the open file, never another that something put under `name` meanwhile. What stands at
// `name`.bak is replaced, a symbolic link too, never followed; an older `.bak` is replaced only
// once the new one is whole. Returns 0 or the DOS error number of the failure, as a write's;
// `owner_notice` says why a copy has another owner or group (empty if not).
int KeepBackup(FileSystem& files, std::string_view name, int handle, BackupForm form,
               std::string& owner_notice);

// Whether `name`.bak is a name of the file `file` itself.
bool IsBackupOf(FileSystem& files, std::string_view name, const FileInfo& file);

}  // namespace rx11
