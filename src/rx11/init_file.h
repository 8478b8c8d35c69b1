#pragma once

#include <ostream>
#include <string>

#include "platform/host/file_system.h"

namespace rx11 {

// `rx11 --init`: creates the bank file `name` (RX11.DAT unless --file names another) with ten
// empty banks and says so on `out`. A file of that name that exists already, or one that
// cannot be created, is refused with one line on `err` and exit_status::kCannotCreate. Returns
// the exit status.
int InitBankFile(FileSystem& files, const std::string& name, std::ostream& out, std::ostream& err);

}  // namespace rx11
