#include "commands/log_file_check.h"

#include <vector>

#include "commands/io/same_file.h"
#include "commands/io/standard_streams.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

struct TakenFile {
  std::string name;
  std::string what;  // what it is to the run, after "is"
};

std::vector<TakenFile> FilesOf(const Invocation& inv) {
  std::vector<TakenFile> taken = {{inv.bank_file, "the bank file"},
                                  {inv.bank_file + ".bak", "the bank file's .bak copy"}};
  const bool writes = inv.command == Command::kExport || inv.command == Command::kReceive;
  const std::string word = CommandWord(inv.command);
  if (!inv.syx_file.empty() && !IsStandardStream(inv.syx_file)) {
    taken.push_back({inv.syx_file, "the file " + word + (writes ? " writes" : " reads")});
  }
  if (!inv.setup_file.empty() && !IsStandardStream(inv.setup_file)) {
    taken.push_back({inv.setup_file, "the file " + word + " reads"});
  }
  return taken;
}

}  // namespace

void CheckMidiLogFile(FileSystem& files, const std::string& log, const Invocation& inv) {
  for (const TakenFile& file : FilesOf(inv)) {
    if (SameFile(files, log, file.name)) {
      Fail(exit_status::kCannotCreate, "rx11: --midi-log " + log + " is " + file.what +
                                           "; the log goes into a file of its own");
    }
  }
}

}  // namespace rx11
