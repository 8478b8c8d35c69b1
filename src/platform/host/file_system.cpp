#include "platform/host/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace rx11 {

namespace {

bool IsDeviceNotReady(int e) {
  return e == ENXIO || e == ENODEV || e == ENOMEDIUM || e == ENOTCONN || e == ESTALE;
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

PosixFileSystem::PosixFileSystem(std::string directory) : directory_(std::move(directory)) {}

PosixFileSystem::~PosixFileSystem() {
  for (int fd : open_) ::close(fd);
}

std::string PosixFileSystem::PathOf(std::string_view name) const {
  if (directory_ == "." || directory_.empty()) return std::string(name);
  return directory_ + "/" + std::string(name);
}

bool PosixFileSystem::Owns(int handle) const {
  return std::find(open_.begin(), open_.end(), handle) != open_.end();
}

int PosixFileSystem::Adopt(int fd, int& handle) {
  open_.push_back(fd);
  handle = fd;
  return 0;
}

int PosixFileSystem::OpenExisting(std::string_view name, int& handle) {
  // Without O_NONBLOCK a FIFO of that name would keep open() waiting for a writer.
  const int fd = ::open(PathOf(name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    error = EACCES;
  } else if (::fcntl(fd, F_SETFL, 0) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    return error;
  }
  return Adopt(fd, handle);
}

int PosixFileSystem::CreateNew(std::string_view name, int& handle) {
  const int fd =
      ::open(PathOf(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  return Adopt(fd, handle);
}

int PosixFileSystem::LockExclusive(int handle) {
  if (!Owns(handle)) return EBADF;
  return ::flock(handle, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

int PosixFileSystem::Seek(int handle, uint64_t offset) {
  if (!Owns(handle)) return EBADF;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return EINVAL;
  return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int PosixFileSystem::Read(int handle, uint8_t* buffer, size_t size, size_t& got) {
  got = 0;
  if (!Owns(handle)) return EBADF;
  while (got < size) {
    const ssize_t n = ::read(handle, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int PosixFileSystem::Write(int handle, const uint8_t* data, size_t size, size_t& written) {
  written = 0;
  if (!Owns(handle)) return EBADF;
  while (written < size) {
    const ssize_t n = ::write(handle, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    written += static_cast<size_t>(n);
  }
  return 0;
}

int PosixFileSystem::Sync(int handle) {
  if (!Owns(handle)) return EBADF;
  return ::fdatasync(handle) == 0 ? 0 : errno;
}

int PosixFileSystem::Close(int handle) {
  if (!Owns(handle)) return EBADF;
  open_.erase(std::find(open_.begin(), open_.end(), handle));
  // The descriptor is released even when close() reports an error; retrying could close a
  // descriptor that another open has since been given.
  return ::close(handle) == 0 ? 0 : errno;
}

int PosixFileSystem::Remove(std::string_view name) {
  return ::unlink(PathOf(name).c_str()) == 0 ? 0 : errno;
}

}  // namespace rx11
