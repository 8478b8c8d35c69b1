#include "rx11/file_replacement.h"

#include <cerrno>

namespace rx11 {

namespace {

// Errors of an exchange that a plain rename may still get past.
bool CannotExchange(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == ENOENT;
}

// The new version under the target's name. An exchange keeps the old version under the
// temporary name, so that a failed flush of the folder can still put it back.
int PutInPlace(FileSystem& files, Replacement& r, bool& exchanged) {
  exchanged = false;
  int error = files.Exchange(r.temp, r.target);
  if (error == 0) {
    exchanged = true;
  } else if (CannotExchange(error)) {
    error = files.Rename(r.temp, r.target);
  }
  if (error == 0) r.in_place = true;
  return error;
}

}  // namespace

std::string FolderOf(std::string_view name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(name.substr(0, slash));
}

int BeginReplacement(FileSystem& files, std::string_view name, uint32_t bits, Replacement& r) {
  int error = files.Resolve(name, r.target);
  if (error != 0) return error;
  r.temp = r.target + ".tmp";
  files.Remove(r.temp);
  error = files.CreateNew(r.temp, r.handle);
  if (error != 0) return error;
  error = files.SetPermissions(r.handle, bits);
  if (error != 0) AbandonReplacement(files, r);
  return error;
}

int CommitReplacement(FileSystem& files, Replacement& r) {
  int error = files.Sync(r.handle);
  if (error != 0) return error;
  bool exchanged = false;
  error = PutInPlace(files, r, exchanged);
  if (error != 0) return error;
  error = files.SyncDirectory(FolderOf(r.target));
  if (error != 0) {
    if (exchanged && files.Exchange(r.temp, r.target) == 0) r.in_place = false;
    return error;
  }
  // A leftover of the old version, should this fail, goes with the next replacement.
  if (exchanged) files.Remove(r.temp);
  return 0;
}

void AbandonReplacement(FileSystem& files, Replacement& r) {
  if (r.handle >= 0) files.Close(r.handle);
  r.handle = -1;
  if (!r.in_place) files.Remove(r.temp);
}

}  // namespace rx11
