#pragma once

#include <string>
#include <string_view>

#include "platform/host/file_system.h"

namespace rx11 {

// Makes `name`.bak the bank file `name` as it stands (open as `handle`), so that copying it
// back undoes every write after it: a second name for the file itself, which a replacement
// leaves untouched, or where the file system cannot give one, a copy flushed to the disk. What
// stands at `name`.bak is replaced, a symbolic link too, never followed; an older `.bak` is
// replaced only once the new one is whole. Returns 0 or the DOS error number of the failure,
// as a write's; `owner_notice` says why a copy has another owner or group (empty if not).
int KeepBackup(FileSystem& files, std::string_view name, int handle, std::string& owner_notice);

}  // namespace rx11
