#include "rx11/bank_backup.h"

#include <cerrno>

#include "rx11/bank_copy.h"
#include "rx11/file_replacement.h"

namespace rx11 {

namespace {

int WriteError(int os_error) {
  return os_error == 0 ? 0 : DosErrorNumber(os_error, FileOp::kWrite);
}

int CopyBackup(FileSystem& files, const std::string& backup, int handle,
               std::string& owner_notice) {
  Copied copy;
  const int number = ReplaceByCopy(files, backup, Links::kReplace, handle, nullptr, 0, copy);
  if (number != 0) return number;
  files.Close(copy.handle);  // in place and flushed: nothing its close says can change that
  owner_notice = copy.owner_notice;
  return 0;
}

// Whether `backup` is a name of the file itself already (a run killed after making it, or a
// link the user made): a rename of one name of a file onto another does nothing.
bool IsAlready(FileSystem& files, const std::string& backup, const FileInfo& file) {
  FileInfo there;
  return files.Inspect(backup, false, there) == 0 && there.kind == FileKind::kRegular &&
         there.id == file.id;
}

// A second name for the file `file` under a name of the undo copy's own; ENOENT when the name
// `target` leads to another file by the time the link is made, which the link then leaves.
int LinkBeside(FileSystem& files, const std::string& target, const std::string& backup,
               const FileInfo& file, std::string& temp) {
  int error = files.LinkUnique(target, TempPrefixOf(backup), temp);
  if (error != 0) return error;
  FileInfo linked;
  error = files.Inspect(temp, false, linked);
  if (error == 0 && linked.id == file.id) return 0;
  files.Remove(temp);
  return error != 0 ? error : ENOENT;
}

}  // namespace

std::string BackupName(std::string_view name) {
  return std::string(name) + ".bak";
}

bool IsBackupOf(FileSystem& files, std::string_view name, const FileInfo& file) {
  return IsAlready(files, BackupName(name), file);
}

int KeepBackup(FileSystem& files, std::string_view name, int handle, BackupForm form,
               std::string& owner_notice) {
  const std::string backup = BackupName(name);
  FileInfo file;
  int error = files.InspectOpen(handle, file);
  if (error != 0) return WriteError(error);
  if (form == BackupForm::kLinkOrCopy && IsAlready(files, backup, file)) return 0;
  RemoveLeftovers(files, backup, &file.id);
  if (form == BackupForm::kCopy) return CopyBackup(files, backup, handle, owner_notice);
  std::string target;
  error = files.Resolve(name, target);
  if (error != 0) return WriteError(error);
  std::string temp;
  // A link to a symbolic link would keep the link, not the file.
  if (LinkBeside(files, target, backup, file, temp) != 0) {
    return CopyBackup(files, backup, handle, owner_notice);
  }
  error = files.Rename(temp, backup);
  if (error != 0) {
    files.Remove(temp);
    return WriteError(error);
  }
  return WriteError(files.SyncDirectory(FolderOf(backup)));
}

}  // namespace rx11
