#pragma once

#include <ostream>

#include "platform/host/file_system.h"

namespace rx11 {

// `rx11 --init`: creates RX11.DAT with ten empty banks in the file system's directory and says
// so on `out`. A file of that name that exists already, or one that cannot be created, is
// refused with one line on `err` and exit_status::kCannotCreate. Returns the exit status.
int InitBankFile(FileSystem& files, std::ostream& out, std::ostream& err);

}  // namespace rx11
