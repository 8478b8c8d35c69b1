#include "rx11/init_file.h"

#include "platform/program_exit.h"

namespace rx11 {

int InitBankFile(FileSystem&, std::ostream&, std::ostream& err) {
  err << "rx11: --init is not available yet\n";
  return exit_status::kCannotCreate;
}

}  // namespace rx11
