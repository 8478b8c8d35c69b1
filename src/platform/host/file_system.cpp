#include "platform/host/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/host/signal_poll.h"
#include "platform/host/signals.h"

namespace rx11 {

namespace {

bool IsDeviceNotReady(int e) {
  return e == ENXIO || e == ENODEV || e == ENOMEDIUM || e == ENOTCONN || e == ESTALE;
}

// Linux's own limit on the symbolic links one path may pass through.
constexpr int kMaxLinks = 40;

// The folder part of `path` with its closing '/', empty when it has none.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Names a unique name is tried with before the file system is taken to be full of them.
constexpr int kUniqueAttempts = 100;

// Six letters or digits picked at random; where the kernel gives no random bytes, the time and
// a count stand in, which still differ between tries.
std::string RandomLetters() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> count{0};
  uint8_t random[6] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mixed = static_cast<uint64_t>(now.tv_nsec) ^ (++count * 0x9E3779B97F4A7C15u) ^
                     (static_cast<uint64_t>(getpid()) << 32);
    for (uint8_t& b : random) {
      b = static_cast<uint8_t>(mixed);
      mixed = mixed * 6364136223846793005u + 1442695040888963407u;
    }
  }
  std::string letters;
  for (uint8_t b : random) letters += kLetters[b % (sizeof kLetters - 1)];
  return letters;
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kSymbolicLink;
  return FileKind::kOther;
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.kind = KindOf(st.st_mode);
  info.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  info.bits = st.st_mode & 07777;
  info.owner = {st.st_uid, st.st_gid};
  info.links = static_cast<uint64_t>(st.st_nlink);
  if (S_ISREG(st.st_mode)) info.size = static_cast<uint64_t>(st.st_size);
  return info;
}

// Waits until `fd` is ready for `events`, has hung up or failed (the read or write that follows
// says which), with the signals let through (SignalsLetThrough); a signal that ends the program
// ends it here, also one that came with the stream's bytes, so that a stream that never pauses
// still ends at it.
int AwaitStream(int fd, short events) {
  pollfd ready{fd, events, 0};
  for (;;) {
    const int result = PollWithSignals(std::span<pollfd>(&ready, 1));
    const int error = errno;
    EndIfSignalled();
    if (result > 0) return 0;
    if (error != EINTR) return error;
  }
}

// 0 when the open descriptor `fd` of a file of `mode` may be handed out: a regular file, made
// blocking again, or where `fifo` allows one a FIFO, which stays non-blocking so that its reads
// wait in poll, where signals reach the program.
int Admit(int fd, mode_t mode, bool fifo) {
  if (S_ISDIR(mode)) return EISDIR;
  if (fifo && S_ISFIFO(mode)) return 0;
  if (!S_ISREG(mode)) return EACCES;
  return ::fcntl(fd, F_SETFL, 0) == 0 ? 0 : errno;
}

void Drop(std::vector<int>& list, int value) {
  const auto at = std::find(list.begin(), list.end(), value);
  if (at != list.end()) list.erase(at);
}

bool Holds(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

int IoErrorNumber(FileOp op) {
  switch (op) {
    case FileOp::kRead:
      return dos_error::kReadFault;
    case FileOp::kWrite:
    case FileOp::kClose:
      return dos_error::kWriteFault;  // close reports deferred write errors
    default:
      return dos_error::kGeneralFailure;
  }
}

}  // namespace

int DosErrorNumber(int os_error, FileOp op) {
  const int e = os_error;
  if (e == ENOENT) return dos_error::kFileNotFound;
  if (e == ENOTDIR || e == ENAMETOOLONG || e == ELOOP) return dos_error::kPathNotFound;
  if (e == EMFILE || e == ENFILE) return dos_error::kTooManyOpenFiles;
  if (e == EACCES || e == EPERM || e == EISDIR || e == ETXTBSY) return dos_error::kAccessDenied;
  if (e == EWOULDBLOCK || e == EAGAIN) return dos_error::kAccessDenied;  // locked elsewhere
  if (e == EROFS) return dos_error::kWriteProtected;
  if (IsDeviceNotReady(e)) return dos_error::kDriveNotReady;
  if (e == ENOSPC || e == EDQUOT || e == EFBIG) return dos_error::kDiskWrite;
  if (e == EIO) return IoErrorNumber(op);
  return dos_error::kGeneralFailure;
}

std::string OsErrorText(int os_error) {
  return std::strerror(os_error);
}

PosixFileSystem::PosixFileSystem(std::string directory, StandardStreams streams)
    : directory_(std::move(directory)), streams_(streams) {}

PosixFileSystem::~PosixFileSystem() {
  for (int fd : open_) {
    if (!Holds(borrowed_, fd)) ::close(fd);
  }
}

std::string PosixFileSystem::PathOf(std::string_view name) const {
  if (directory_ == "." || directory_.empty() || name.starts_with('/')) return std::string(name);
  return directory_ + "/" + std::string(name);
}

bool PosixFileSystem::Owns(int handle) const {
  return Holds(open_, handle);
}

bool PosixFileSystem::IsStream(int handle) const {
  return Holds(waited_, handle);
}

int PosixFileSystem::Adopt(int fd, bool stream, int& handle) {
  open_.push_back(fd);
  if (stream) waited_.push_back(fd);
  handle = fd;
  return 0;
}

// A standard stream that was closed when the program began may have been given to a file it
// opened since, which is then no stream to write or read as one.
int PosixFileSystem::Borrow(int fd, int& handle) {
  if (Owns(fd) && !Holds(borrowed_, fd)) return EBADF;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  borrowed_.push_back(fd);
  return Adopt(fd, !S_ISREG(st.st_mode), handle);
}

int PosixFileSystem::OpenExisting(std::string_view name, int& handle) {
  return Open(name, O_RDWR, false, handle);
}

int PosixFileSystem::OpenForReading(std::string_view name, int& handle) {
  return Open(name, O_RDONLY, false, handle);
}

int PosixFileSystem::OpenInput(std::string_view name, int& handle) {
  return Open(name, O_RDONLY, true, handle);
}

int PosixFileSystem::OpenStandardInput(int& handle) {
  return Borrow(streams_.in, handle);
}

int PosixFileSystem::OpenStandardOutput(int& handle) {
  return Borrow(streams_.out, handle);
}

int PosixFileSystem::Open(std::string_view name, int flags, bool fifo, int& handle) {
  // Without O_NONBLOCK a FIFO of that name would keep open() waiting for a writer.
  const int fd = ::open(PathOf(name).c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  const int error = ::fstat(fd, &st) != 0 ? errno : Admit(fd, st.st_mode, fifo);
  if (error != 0) {
    ::close(fd);
    return error;
  }
  return Adopt(fd, S_ISFIFO(st.st_mode), handle);
}

int PosixFileSystem::CreateUnique(std::string_view prefix, uint32_t bits, std::string& name,
                                  int& handle) {
  for (int attempt = 0; attempt < kUniqueAttempts; ++attempt) {
    const std::string candidate = std::string(prefix) + RandomLetters();
    const int fd =
        ::open(PathOf(candidate).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
               static_cast<mode_t>(bits & 07777));
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    name = candidate;
    return Adopt(fd, false, handle);
  }
  return EEXIST;
}

int PosixFileSystem::LockExclusive(int handle) {
  if (!Owns(handle)) return EBADF;
  return ::flock(handle, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

int PosixFileSystem::LockShared(int handle) {
  if (!Owns(handle)) return EBADF;
  return ::flock(handle, LOCK_SH | LOCK_NB) == 0 ? 0 : errno;
}

int PosixFileSystem::Seek(int handle, uint64_t offset) {
  if (!Owns(handle)) return EBADF;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return EINVAL;
  return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int PosixFileSystem::Read(int handle, uint8_t* buffer, size_t size, size_t& got) {
  got = 0;
  if (!Owns(handle)) return EBADF;
  if (IsStream(handle)) return ReadStream(handle, buffer, size, got);
  while (got < size) {
    const ssize_t n = ::read(handle, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int PosixFileSystem::ReadStream(int handle, uint8_t* buffer, size_t size, size_t& got) {
  const SignalsLetThrough hearing;
  while (got < size) {
    const int error = AwaitStream(handle, POLLIN);
    if (error != 0) return error;
    const ssize_t n = ::read(handle, buffer + got, size - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int PosixFileSystem::Write(int handle, const uint8_t* data, size_t size, size_t& written) {
  written = 0;
  if (!Owns(handle)) return EBADF;
  if (IsStream(handle)) return WriteStream(handle, data, size, written);
  while (written < size) {
    const ssize_t n = ::write(handle, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    written += static_cast<size_t>(n);
  }
  return 0;
}

// At most PIPE_BUF bytes a write, which a pipe that polls writable takes whole: a write never
// blocks where no signal could end it.
int PosixFileSystem::WriteStream(int handle, const uint8_t* data, size_t size, size_t& written) {
  const SignalsLetThrough hearing;
  while (written < size) {
    const int error = AwaitStream(handle, POLLOUT);
    if (error != 0) return error;
    const ssize_t n = ::write(handle, data + written, std::min<size_t>(size - written, PIPE_BUF));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return errno;
    written += static_cast<size_t>(n);
  }
  return 0;
}

int PosixFileSystem::Sync(int handle) {
  if (!Owns(handle)) return EBADF;
  while (::fdatasync(handle) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int PosixFileSystem::InspectOpen(int handle, FileInfo& info) {
  if (!Owns(handle)) return EBADF;
  struct stat st {};
  if (::fstat(handle, &st) != 0) return errno;
  info = InfoOf(st);
  if (S_ISCHR(st.st_mode) && ::isatty(handle)) info.kind = FileKind::kTerminal;
  return 0;
}

int PosixFileSystem::Inspect(std::string_view name, bool follow, FileInfo& info) {
  struct stat st {};
  const std::string path = PathOf(name);
  const int result = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (result != 0 && errno == ENOENT) {
    info = FileInfo{};
    return 0;
  }
  if (result != 0) return errno;
  info = InfoOf(st);
  return 0;
}

int PosixFileSystem::SetPermissions(int handle, uint32_t bits) {
  if (!Owns(handle)) return EBADF;
  return ::fchmod(handle, static_cast<mode_t>(bits & 07777)) == 0 ? 0 : errno;
}

int PosixFileSystem::SetOwner(int handle, const FileOwner& owner) {
  if (!Owns(handle)) return EBADF;
  return ::fchown(handle, owner.user, owner.group) == 0 ? 0 : errno;
}

int PosixFileSystem::Close(int handle) {
  if (!Owns(handle)) return EBADF;
  Drop(open_, handle);
  Drop(waited_, handle);
  if (Holds(borrowed_, handle)) {
    Drop(borrowed_, handle);
    return 0;
  }
  // The descriptor is released even when close() reports an error; retrying could close a
  // descriptor that another open has since been given.
  return ::close(handle) == 0 ? 0 : errno;
}

int PosixFileSystem::Remove(std::string_view name) {
  return ::unlink(PathOf(name).c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::Link(std::string_view existing, std::string_view name) {
  return ::linkat(AT_FDCWD, PathOf(existing).c_str(), AT_FDCWD, PathOf(name).c_str(), 0) == 0
             ? 0
             : errno;
}

int PosixFileSystem::LinkUnique(std::string_view existing, std::string_view prefix,
                                std::string& name) {
  for (int attempt = 0; attempt < kUniqueAttempts; ++attempt) {
    const std::string candidate = std::string(prefix) + RandomLetters();
    const int error = Link(existing, candidate);
    if (error == EEXIST) continue;
    if (error == 0) name = candidate;
    return error;
  }
  return EEXIST;
}

int PosixFileSystem::Rename(std::string_view from, std::string_view to) {
  return ::rename(PathOf(from).c_str(), PathOf(to).c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::Exchange(std::string_view a, std::string_view b) {
  return ::renameat2(AT_FDCWD, PathOf(a).c_str(), AT_FDCWD, PathOf(b).c_str(), RENAME_EXCHANGE) == 0
             ? 0
             : errno;
}

int PosixFileSystem::SyncDirectory(std::string_view name) {
  const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    error = errno;
    break;
  }
  ::close(fd);
  // Where directories cannot be flushed (EINVAL) their changes are written at once.
  return error == EINVAL ? 0 : error;
}

int PosixFileSystem::ListFolder(std::string_view name, std::vector<std::string>& names) {
  names.clear();
  DIR* folder = ::opendir(PathOf(name).c_str());
  if (folder == nullptr) return errno;
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") names.emplace_back(entry_name);
  }
  const int error = errno;
  ::closedir(folder);
  return error;
}

int PosixFileSystem::CanChangeFolder(std::string_view name) {
  return ::faccessat(AT_FDCWD, PathOf(name).c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int PosixFileSystem::Resolve(std::string_view name, std::string& file) {
  std::string path(name);
  std::string link(PATH_MAX, '\0');
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    const ssize_t n = ::readlink(PathOf(path).c_str(), link.data(), link.size());
    if (n < 0 && (errno == EINVAL || errno == ENOENT)) {
      file = path;
      return 0;
    }
    if (n < 0) return errno;
    if (static_cast<size_t>(n) == link.size()) return ENAMETOOLONG;
    const std::string target = link.substr(0, static_cast<size_t>(n));
    path = target.starts_with('/') ? target : FolderOf(path) + target;
  }
  return ELOOP;
}

}  // namespace rx11
