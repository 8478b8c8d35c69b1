#pragma once

#include <ostream>
#include <string>

#include "platform/host/file_system.h"

namespace rx11 {

// `rx11 --init`: creates the bank file `name` (RX11.DAT unless --file names another) with ten
// empty banks and says so on `out`; the file appears whole or not at all, whatever stops the
// program. A name that something has already, or a file that cannot be made, is refused with
// one line on `err` and exit_status::kCannotCreate. Returns the exit status.
int InitBankFile(FileSystem& files, const std::string& name, std::ostream& out, std::ostream& err);

}  // namespace rx11
