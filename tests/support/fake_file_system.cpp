/*
 * Puts a log and injectable failures in front of a real file system, and gives tests a temporary
 * directory to run it on. The usual operation logs its call, asks Fires whether its fault is due,
 * then returns the injected error or forwards to the real system. Read, Write and Close differ,
 * since they do real work even when they fail. Names made by CreateUnique and LinkUnique are
 * remembered through Note, and Logged replaces them in later entries so that expected logs stay
 * the same from run to run.
 */
#include "support/fake_file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace rx11::testing {

// Uses up the fault's counters, so it must be asked once per call. With error 5, after 2 and times
// 1, the first two calls pass, the third fails and the fourth passes again. A fault with neither
// an error nor `shortened` is off and counts nothing down.
bool FaultyFileSystem::Fires(Fault& f) {
  if (f.error == 0 && !f.shortened) return false;
  if (f.after > 0) {
    --f.after;
    return false;
  }
  if (f.times == 0) return false;
  // A negative count is left as it is, which keeps the fault firing for good.
  if (f.times > 0) --f.times;
  return true;
}

std::string FaultyFileSystem::Logged(std::string_view name) const {
  std::string text(name);
  for (const auto& [made_name, pattern] : patterns_) {
    // The search resumes behind the inserted pattern, so replaced text is not scanned again. This
    // also handles a made name that occurs more than once, or inside a longer path.
    for (size_t at = text.find(made_name); at != std::string::npos;
         at = text.find(made_name, at + pattern.size())) {
      text.replace(at, made_name.size(), pattern);
    }
  }
  return text;
}

// Call this after the real operation succeeded, because `name` is filled in by it.
void FaultyFileSystem::Note(std::string_view prefix, const std::string& name) {
  made.push_back(name);
  patterns_.emplace_back(name, std::string(prefix) + "XXXXXX");
}

int FaultyFileSystem::OpenExisting(std::string_view name, int& handle) {
  // Logged before the fault is checked, so the log shows attempts, including those that fail.
  calls.push_back("open " + Logged(name));
  if (Fires(open)) return open.error;
  return real_.OpenExisting(name, handle);
}

int FaultyFileSystem::OpenForReading(std::string_view name, int& handle) {
  calls.push_back("open to read " + Logged(name));
  if (Fires(open)) return open.error;
  return real_.OpenForReading(name, handle);
}

int FaultyFileSystem::OpenInput(std::string_view name, int& handle) {
  calls.push_back("open input " + Logged(name));
  if (Fires(open)) return open.error;
  return real_.OpenInput(name, handle);
}

int FaultyFileSystem::OpenStandardInput(int& handle) {
  calls.push_back("open standard input");
  if (Fires(open)) return open.error;
  return real_.OpenStandardInput(handle);
}

int FaultyFileSystem::OpenStandardOutput(int& handle) {
  calls.push_back("open standard output");
  if (Fires(open)) return open.error;
  return real_.OpenStandardOutput(handle);
}

int FaultyFileSystem::CreateUnique(std::string_view prefix, uint32_t bits, std::string& name,
                                   int& handle) {
  // The final name does not exist yet, so the entry is built from the prefix.
  calls.push_back("create " + std::string(prefix) + "XXXXXX");
  if (Fires(create)) return create.error;
  const int error = real_.CreateUnique(prefix, bits, name, handle);
  if (error == 0) Note(prefix, name);
  return error;
}

int FaultyFileSystem::LockShared(int handle) {
  calls.push_back("lock shared");
  // The hook runs ahead of the fault check, so it acts even when the lock is then refused.
  if (before_lock) before_lock();
  if (Fires(lock)) return lock.error;
  return real_.LockShared(handle);
}

int FaultyFileSystem::LockExclusive(int handle) {
  calls.push_back("lock");
  if (before_lock) before_lock();
  if (Fires(lock)) return lock.error;
  return real_.LockExclusive(handle);
}

int FaultyFileSystem::Seek(int handle, uint64_t offset) {
  calls.push_back("seek " + std::to_string(offset));
  if (Fires(seek)) return seek.error;
  return real_.Seek(handle, offset);
}

int FaultyFileSystem::Read(int handle, uint8_t* buffer, size_t size, size_t& got) {
  calls.push_back("read " + std::to_string(size));
  // Cleared first so that a failure without partial data reports zero bytes.
  got = 0;
  if (!Fires(read)) return real_.Read(handle, buffer, size, got);
  // Never more than the caller's buffer holds: partial 100 gives 100 bytes of a 512-byte read, but
  // 60 of a 60-byte one.
  const size_t part = read.partial < size ? read.partial : size;
  if (part > 0) real_.Read(handle, buffer, part, got);
  // The injected error replaces the real result. For a `shortened` fault with no error set this is
  // 0, so the caller sees a successful read with a small count; with partial 0 that looks like the
  // end of the file.
  return read.error;
}

int FaultyFileSystem::Write(int handle, const uint8_t* data, size_t size, size_t& written) {
  calls.push_back("write " + std::to_string(size));
  written = 0;
  if (!Fires(write)) return real_.Write(handle, data, size, written);
  const size_t part = write.partial < size ? write.partial : size;
  // These bytes really land in the file and move its offset, so a test can examine what an
  // interrupted write leaves behind.
  if (part > 0) real_.Write(handle, data, part, written);
  return write.error;
}

int FaultyFileSystem::Sync(int handle) {
  calls.push_back("sync");
  if (Fires(sync)) return sync.error;
  return real_.Sync(handle);
}

int FaultyFileSystem::InspectOpen(int handle, FileInfo& info) {
  calls.push_back("inspect-open");
  if (Fires(inspect)) return inspect.error;
  return real_.InspectOpen(handle, info);
}

int FaultyFileSystem::Inspect(std::string_view name, bool follow, FileInfo& info) {
  calls.push_back((follow ? "follow " : "inspect ") + Logged(name));
  if (Fires(inspect)) return inspect.error;
  return real_.Inspect(name, follow, info);
}

int FaultyFileSystem::SetPermissions(int handle, uint32_t bits) {
  char octal[16];
  // Octal without a leading zero, so 0644 is logged as "644".
  std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(bits));
  calls.push_back(std::string("set-permissions ") + octal);
  if (Fires(set_permissions)) return set_permissions.error;
  return real_.SetPermissions(handle, bits);
}

int FaultyFileSystem::SetOwner(int handle, const FileOwner& owner) {
  calls.push_back("set-owner " + std::to_string(owner.user) + ":" + std::to_string(owner.group));
  if (Fires(set_owner)) return set_owner.error;
  return real_.SetOwner(handle, owner);
}

int FaultyFileSystem::Close(int handle) {
  calls.push_back("close");
  // The real close comes first, so the descriptor is released even when a failure is reported;
  // otherwise each injected error would leak one.
  const int result = real_.Close(handle);
  if (Fires(close)) return close.error;
  return result;
}

int FaultyFileSystem::Remove(std::string_view name) {
  calls.push_back("remove " + Logged(name));
  if (Fires(remove)) return remove.error;
  return real_.Remove(name);
}

int FaultyFileSystem::Link(std::string_view existing, std::string_view name) {
  calls.push_back("link " + Logged(existing) + " " + Logged(name));
  if (Fires(link)) return link.error;
  return real_.Link(existing, name);
}

int FaultyFileSystem::LinkUnique(std::string_view existing, std::string_view prefix,
                                 std::string& name) {
  calls.push_back("link " + Logged(existing) + " " + std::string(prefix) + "XXXXXX");
  if (Fires(link)) return link.error;
  const int error = real_.LinkUnique(existing, prefix, name);
  // Remembered like a created file, so a later rename or removal of this link is logged by its
  // pattern.
  if (error == 0) Note(prefix, name);
  return error;
}

int FaultyFileSystem::Rename(std::string_view from, std::string_view to) {
  calls.push_back("rename " + Logged(from) + " " + Logged(to));
  if (Fires(rename)) return rename.error;
  return real_.Rename(from, to);
}

int FaultyFileSystem::Exchange(std::string_view a, std::string_view b) {
  calls.push_back("exchange " + Logged(a) + " " + Logged(b));
  if (Fires(exchange)) return exchange.error;
  return real_.Exchange(a, b);
}

int FaultyFileSystem::SyncDirectory(std::string_view name) {
  // The folder name is logged as given, without replacing made names.
  calls.push_back("sync-dir " + std::string(name));
  if (Fires(sync_dir)) return sync_dir.error;
  return real_.SyncDirectory(name);
}

int FaultyFileSystem::ListFolder(std::string_view name, std::vector<std::string>& names) {
  calls.push_back("list " + std::string(name));
  if (Fires(list)) return list.error;
  return real_.ListFolder(name, names);
}

int FaultyFileSystem::CanChangeFolder(std::string_view name) {
  calls.push_back("can-change " + std::string(name));
  if (Fires(can_change)) return can_change.error;
  return real_.CanChangeFolder(name);
}

int FaultyFileSystem::Resolve(std::string_view name, std::string& file) {
  calls.push_back("resolve " + Logged(name));
  if (Fires(resolve)) return resolve.error;
  return real_.Resolve(name, file);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rx11-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs the string's own writable buffer, and
  // `pattern` then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed cleanup from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::WriteFile(std::string_view name, const std::vector<uint8_t>& bytes) const {
  std::ofstream f(PathOf(name), std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Catches a failed open as well, since writing to an unopened stream leaves it in a failed
  // state.
  if (!f) throw std::runtime_error("cannot write " + PathOf(name));
}

std::vector<uint8_t> TempDir::ReadFile(std::string_view name) const {
  std::ifstream f(PathOf(name), std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + PathOf(name));
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool TempDir::Exists(std::string_view name) const {
  // symlink_status does not follow links, so a dangling symbolic link still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(PathOf(name)));
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace rx11::testing
