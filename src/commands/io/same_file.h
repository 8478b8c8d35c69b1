#pragma once

#include <string>

#include "platform/host/file_system.h"

namespace rx11 {

// Whether the names `a` and `b` lead to one file: the same file where both exist (a hard link
// or a symbolic link is the file it leads to), else the same name in the same folder once
// symbolic links are followed, so that two files still to be made under one name count as one.
bool SameFile(FileSystem& files, const std::string& a, const std::string& b);

}  // namespace rx11
