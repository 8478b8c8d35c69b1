#include "rx11/bank_backup.h"

#include <string>

#include "rx11/bank_copy.h"
#include "rx11/file_replacement.h"

namespace rx11 {

namespace {

int WriteError(int os_error) {
  return os_error == 0 ? 0 : DosErrorNumber(os_error, FileOp::kWrite);
}

int CopyBackup(FileSystem& files, const std::string& backup, int handle) {
  int copy = -1;
  const int number = ReplaceByCopy(files, backup, handle, nullptr, 0, copy);
  if (number != 0) return number;
  files.Close(copy);  // in place and flushed: nothing its close says can change that
  return 0;
}

}  // namespace

int KeepBackup(FileSystem& files, std::string_view name, int handle) {
  const std::string backup = std::string(name) + ".bak";
  const std::string temp = backup + ".tmp";
  std::string target;
  int error = files.Resolve(name, target);
  if (error != 0) return WriteError(error);
  files.Remove(temp);  // left by a run that was killed while it made the copy
  // A link to a symbolic link would keep the link, not the file.
  if (files.Link(target, temp) != 0) return CopyBackup(files, backup, handle);
  error = files.Rename(temp, backup);
  if (error != 0) {
    files.Remove(temp);
    return WriteError(error);
  }
  return WriteError(files.SyncDirectory(FolderOf(backup)));
}

}  // namespace rx11
