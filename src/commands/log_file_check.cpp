#include "commands/log_file_check.h"

#include <vector>

#include "commands/io/same_file.h"
#include "commands/io/standard_streams.h"
#include "platform/program_exit.h"
#include "rx11/bank_backup.h"

namespace rx11 {
namespace {

struct TakenFile {
  std::string name;
  std::string what;  // what it is to the run, after "is"
};

// Whether the command's FILE is written (else read).
bool WritesItsFile(const Invocation& inv) {
  return inv.command == Command::kExport || inv.command == Command::kReceive;
}

std::vector<TakenFile> FilesOf(const Invocation& inv) {
  std::vector<TakenFile> taken = {{inv.bank_file, "the bank file"},
                                  {BackupName(inv.bank_file), "the bank file's .bak copy"}};
  const bool writes = WritesItsFile(inv);
  const std::string word = CommandWord(inv.command);
  if (!inv.syx_file.empty() && !IsStandardStream(inv.syx_file)) {
    taken.push_back({inv.syx_file, "the file " + word + (writes ? " writes" : " reads")});
  }
  if (!inv.setup_file.empty() && !IsStandardStream(inv.setup_file)) {
    taken.push_back({inv.setup_file, "the file " + word + " reads"});
  }
  return taken;
}

// The file behind standard input (`input`) or standard output as the program found it; false
// for one closed at the start, which the command refuses as closed.
bool StreamFile(FileSystem& files, bool input, FileInfo& info) {
  int handle = -1;
  const int error = input ? files.OpenStandardInput(handle) : files.OpenStandardOutput(handle);
  if (error != 0) return false;
  const bool known = files.InspectOpen(handle, info) == 0;
  files.Close(handle);
  return known;
}

// A log opened by a name of the stream's own file (/dev/stdout, /dev/fd/1, the file the shell
// redirected) would be written into the dump or among the messages still to be read.
void CheckStreamOf(FileSystem& files, const std::string& log, const Invocation& inv,
                   const std::string& file, bool writes) {
  if (!IsStandardStream(file)) return;
  FileInfo stream;
  FileInfo named;
  if (!StreamFile(files, !writes, stream)) return;
  if (files.Inspect(log, true, named) != 0 || named.kind == FileKind::kMissing) return;
  if (named.id != stream.id) return;
  Fail(exit_status::kCannotCreate,
       "rx11: --midi-log " + log + " is " +
           (writes ? "standard output, which " : "standard input, which ") +
           CommandWord(inv.command) + (writes ? " writes" : " reads") +
           "; the log goes into a file of its own");
}

}  // namespace

void CheckMidiLogFile(FileSystem& files, const std::string& log, const Invocation& inv) {
  for (const TakenFile& file : FilesOf(inv)) {
    if (SameFile(files, log, file.name)) {
      Fail(exit_status::kCannotCreate, "rx11: --midi-log " + log + " is " + file.what +
                                           "; the log goes into a file of its own");
    }
  }
  CheckStreamOf(files, log, inv, inv.syx_file, WritesItsFile(inv));
  CheckStreamOf(files, log, inv, inv.setup_file, false);
}

}  // namespace rx11
