#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rx11 {

// The DOS error numbers the program's file failures are reported with.
namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskRead = 100;   // a read gave fewer bytes than asked for
inline constexpr int kDiskWrite = 101;  // a write took fewer bytes than given, or the disk is full
inline constexpr int kWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kWriteFault = 160;
inline constexpr int kReadFault = 161;
inline constexpr int kGeneralFailure = 162;
}  // namespace dos_error

// The file operations, numbered as the location of a run-time error gives them.
enum class FileOp : uint16_t {
  kOpen = 1,
  kSeek = 2,
  kRead = 3,
  kWrite = 4,  // a flush to the disk counts as part of the write
  kClose = 5,
  kLock = 6,
};

// The DOS error number for the operating system's error `os_error` (an errno value) met in
// `op`.
int DosErrorNumber(int os_error, FileOp op);
// The operating system's text for `os_error`, e.g. "No such file or directory".
std::string OsErrorText(int os_error);

// The system calls the bank file needs, as a seam: every method returns 0 on success or the
// operating system's error number, and hands its other results back through references.
// Names are relative to the file system's directory. A handle is a small number that the
// file system gave out and that only it interprets.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing regular file for reading and writing, never creating or truncating it.
  // Something that is not a regular file is refused with EACCES (EISDIR for a directory).
  virtual int OpenExisting(std::string_view name, int& handle) = 0;
  // Creates a new file for reading and writing; EEXIST when the name is taken.
  virtual int CreateNew(std::string_view name, int& handle) = 0;
  // Takes an exclusive lock on the whole file without waiting; EWOULDBLOCK when another open
  // of the file holds one.
  virtual int LockExclusive(int handle) = 0;
  // Moves the file position to `offset` bytes from the start.
  virtual int Seek(int handle, uint64_t offset) = 0;
  // Reads `size` bytes at the file position; `got` is less only at the end of the file.
  virtual int Read(int handle, uint8_t* buffer, size_t size, size_t& got) = 0;
  // Writes `size` bytes at the file position; `written` is how many reached the file, also
  // when an error stopped the write.
  virtual int Write(int handle, const uint8_t* data, size_t size, size_t& written) = 0;
  // Flushes the file's data to the disk.
  virtual int Sync(int handle) = 0;
  // Releases the handle and any lock taken through it, whatever the result.
  virtual int Close(int handle) = 0;
  // Removes the file of that name.
  virtual int Remove(std::string_view name) = 0;
};

// The file system of the operating system, rooted at `directory` (the current directory by
// default). Handles still open when it is destroyed are closed.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory = ".");
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  int OpenExisting(std::string_view name, int& handle) override;
  int CreateNew(std::string_view name, int& handle) override;
  int LockExclusive(int handle) override;
  int Seek(int handle, uint64_t offset) override;
  int Read(int handle, uint8_t* buffer, size_t size, size_t& got) override;
  int Write(int handle, const uint8_t* data, size_t size, size_t& written) override;
  int Sync(int handle) override;
  int Close(int handle) override;
  int Remove(std::string_view name) override;

 private:
  std::string PathOf(std::string_view name) const;
  int Adopt(int fd, int& handle);
  bool Owns(int handle) const;

  std::string directory_;
  std::vector<int> open_;  // descriptors handed out and not yet closed
};

}  // namespace rx11
