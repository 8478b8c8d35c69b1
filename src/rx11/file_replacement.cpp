#include "rx11/file_replacement.h"

#include <cerrno>
#include <vector>

namespace rx11 {

namespace {

constexpr std::string_view kTempMark = ".rx11-";
constexpr size_t kUniqueLetters = 6;
// rw-------: the new version of a file that is to keep its bits, until it gets them.
constexpr uint32_t kPrivateBits = 0600;
// rw-rw-rw- less the umask: a new file as the user's programs make one.
constexpr uint32_t kNewFileBits = 0666;

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string_view BaseOf(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// `entry` of the folder of `target`, as a name the file system takes.
std::string InFolderOf(std::string_view target, const std::string& entry) {
  const size_t slash = target.rfind('/');
  if (slash == std::string_view::npos) return entry;
  return std::string(target.substr(0, slash + 1)) + entry;
}

bool IsTempName(std::string_view entry, std::string_view base) {
  const size_t mark = base.size() + kTempMark.size();
  if (entry.size() != mark + kUniqueLetters || !entry.starts_with(base) ||
      entry.substr(base.size(), kTempMark.size()) != kTempMark) {
    return false;
  }
  for (char c : entry.substr(mark)) {
    if (!IsLetterOrDigit(c)) return false;
  }
  return true;
}

// A leftover is removed only while this run holds it locked, or when it is the caller's file.
void RemoveIfLeft(FileSystem& files, const std::string& name, const FileId* held) {
  FileInfo info;
  if (files.Inspect(name, false, info) != 0 || info.kind != FileKind::kRegular) return;
  int handle = -1;
  if (files.OpenForReading(name, handle) != 0) return;
  FileInfo open;
  const bool same = files.InspectOpen(handle, open) == 0 && open.id == info.id;
  if (same && ((held != nullptr && open.id == *held) || files.LockExclusive(handle) == 0)) {
    files.Remove(name);
  }
  files.Close(handle);
}

std::string OwnerText(const FileOwner& owner) {
  return "user " + std::to_string(owner.user) + ", group " + std::to_string(owner.group);
}

// The old file's owner and group on the new version, as far as the user may give them (a
// member of a group may give a file of its own to that group); the owner first, since a change
// of owner clears the set-user-ID and set-group-ID bits that the permission bits then restore.
void KeepOwner(FileSystem& files, std::string_view name, const FileOwner& was, Replacement& r) {
  FileInfo now;
  if (files.InspectOpen(r.handle, now) != 0 || now.owner == was) return;
  if (files.SetOwner(r.handle, was) != 0 && now.owner.group != was.group) {
    files.SetOwner(r.handle, {now.owner.user, was.group});
  }
  if (files.InspectOpen(r.handle, now) != 0 || now.owner == was) return;
  r.owner_notice = "could not keep the owner and group of " + std::string(name) + " (" +
                   OwnerText(was) + "): it now has " + OwnerText(now.owner);
}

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

std::string TempPrefixOf(std::string_view target) {
  return std::string(target) + std::string(kTempMark);
}

void RemoveLeftovers(FileSystem& files, std::string_view target, const FileId* held) {
  std::vector<std::string> entries;
  if (files.ListFolder(FolderOf(target), entries) != 0) return;
  const std::string_view base = BaseOf(target);
  for (const std::string& entry : entries) {
    if (IsTempName(entry, base)) RemoveIfLeft(files, InFolderOf(target, entry), held);
  }
}

int CreateTemp(FileSystem& files, std::string_view target, uint32_t bits, std::string& temp,
               int& handle) {
  const int error = files.CreateUnique(TempPrefixOf(target), bits, temp, handle);
  if (error != 0) return error;
  // A new file cannot be locked by anyone else; where the file system has no locks there is
  // nothing to keep a leftover's remover away with.
  files.LockExclusive(handle);
  return 0;
}

int BeginReplacement(FileSystem& files, std::string_view name, Links links, const FileInfo* keep,
                     Replacement& r) {
  r.target = std::string(name);
  if (links == Links::kFollow) {
    const int error = files.Resolve(name, r.target);
    if (error != 0) return error;
  }
  RemoveLeftovers(files, r.target, nullptr);
  int error = CreateTemp(files, r.target, keep ? kPrivateBits : kNewFileBits, r.temp, r.handle);
  if (error != 0 || keep == nullptr) return error;
  KeepOwner(files, name, keep->owner, r);
  error = files.SetPermissions(r.handle, keep->bits);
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
  if (!r.in_place && !r.temp.empty()) files.Remove(r.temp);
}

}  // namespace rx11
