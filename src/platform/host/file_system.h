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

// What a name in the file system is. Only InspectOpen tells a terminal from kOther.
enum class FileKind { kMissing, kRegular, kDirectory, kSymbolicLink, kTerminal, kOther };

// A file as the file system knows it, whatever names it has: two names give the same file when
// their ids are equal.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

struct FileOwner {
  uint32_t user = 0;
  uint32_t group = 0;
  bool operator==(const FileOwner&) const = default;
};

struct FileInfo {
  FileKind kind = FileKind::kMissing;
  FileId id;
  uint32_t bits = 0;  // the permission bits, 07777 of the mode
  FileOwner owner;
  uint64_t size = 0;   // in bytes, of a regular file
  uint64_t links = 0;  // the names (hard links) the file has
};

// The system calls the bank file and the .syx files need, as a seam: every method returns 0 on
// success or the operating system's error number, and hands its other results back through
// references. Names are relative to the file system's directory (one that begins with '/' is
// taken as it is) and may hold folders. A handle is a small number that the file system gave
// out and that only it interprets.
//
// A stream (a pipe, a FIFO, a terminal or a socket) is read and written as the program waits
// for anything: the wait lets the program's signals through, and one that ends the program
// (kEndingSignals: SIGINT, SIGTERM, SIGQUIT, ...) ends it there (ProgramExit with 128 + the
// signal), whatever else the call was to do.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing regular file for reading and writing, never creating or truncating it.
  // Something that is not a regular file is refused with EACCES (EISDIR for a directory), at
  // once: a FIFO never keeps the open waiting for a writer.
  virtual int OpenExisting(std::string_view name, int& handle) = 0;
  // Opens an existing regular file for reading only, refusing what OpenExisting refuses.
  virtual int OpenForReading(std::string_view name, int& handle) = 0;
  // Opens `name` to be read once to its end: a regular file as OpenForReading does, or a pipe
  // or FIFO, whose open never waits for a writer (its reads wait for its bytes or its writer's
  // end instead). Anything else is refused as OpenForReading refuses it.
  virtual int OpenInput(std::string_view name, int& handle) = 0;
  // The program's standard input and standard output as handles, whatever they are; Close
  // releases such a handle and leaves the descriptor open.
  virtual int OpenStandardInput(int& handle) = 0;
  virtual int OpenStandardOutput(int& handle) = 0;
  // Creates a new file for reading and writing named `prefix` and six letters or digits that
  // no other file has, with the permission bits `bits` less those the user's umask takes away.
  virtual int CreateUnique(std::string_view prefix, uint32_t bits, std::string& name,
                           int& handle) = 0;
  // Takes an exclusive lock on the whole file without waiting; EWOULDBLOCK when another open
  // of the file holds a lock on it.
  virtual int LockExclusive(int handle) = 0;
  // Takes a shared lock, which any number of opens may hold at once but none beside an
  // exclusive one, without waiting; EWOULDBLOCK when another open holds an exclusive one.
  virtual int LockShared(int handle) = 0;
  // Moves the file position to `offset` bytes from the start.
  virtual int Seek(int handle, uint64_t offset) = 0;
  // Reads `size` bytes at the file position; `got` is less only at the end of the file (of a
  // stream: once its writers are gone).
  virtual int Read(int handle, uint8_t* buffer, size_t size, size_t& got) = 0;
  // Writes `size` bytes at the file position; `written` is how many reached the file, also
  // when an error stopped the write.
  virtual int Write(int handle, const uint8_t* data, size_t size, size_t& written) = 0;
  // Flushes the file's data to the disk.
  virtual int Sync(int handle) = 0;
  // What the open file is.
  virtual int InspectOpen(int handle, FileInfo& info) = 0;
  // What `name` is: with `follow`, the file its symbolic links lead to, else the name itself.
  // A name that leads nowhere is kMissing, with 0.
  virtual int Inspect(std::string_view name, bool follow, FileInfo& info) = 0;
  virtual int SetPermissions(int handle, uint32_t bits) = 0;
  // Gives the open file that owner and group; EPERM where the user may not.
  virtual int SetOwner(int handle, const FileOwner& owner) = 0;
  // Releases the handle and any lock taken through it, whatever the result.
  virtual int Close(int handle) = 0;
  // Removes the name (a symbolic link itself, never the file it names).
  virtual int Remove(std::string_view name) = 0;
  // Gives the file that `existing` names the name `name` too (a hard link; a symbolic link
  // `existing` is linked itself); EEXIST when the name is taken, EXDEV across file systems,
  // EPERM where the file system has no links.
  virtual int Link(std::string_view existing, std::string_view name) = 0;
  // Link to a name of `prefix` and six letters or digits that no other file has.
  virtual int LinkUnique(std::string_view existing, std::string_view prefix, std::string& name) = 0;
  // Moves the file `from` names to `to` in one step, replacing what `to` named.
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  // Swaps the files that `a` and `b` name in one step; ENOENT when either names nothing,
  // EINVAL or ENOSYS where the file system or the kernel cannot.
  virtual int Exchange(std::string_view a, std::string_view b) = 0;
  // Flushes the directory of that name (the names made, moved and removed in it) to the disk.
  // A file system that has no such flush counts as flushed.
  virtual int SyncDirectory(std::string_view name) = 0;
  // The names in the folder `name`, "." and ".." left out.
  virtual int ListFolder(std::string_view name, std::vector<std::string>& names) = 0;
  // 0 when the user may make and remove names in the folder `name`; EACCES or EROFS when not.
  virtual int CanChangeFolder(std::string_view name) = 0;
  // `file`: the name of the file that `name` gives once symbolic links are followed, a
  // relative link taken from the link's folder; `name` itself when it is no link or names
  // nothing.
  virtual int Resolve(std::string_view name, std::string& file) = 0;
};

// The descriptors a file system hands out as standard input and standard output; -1 for one
// there is none of (closed when the program began), which is refused with EBADF.
struct StandardStreams {
  int in = 0;
  int out = 1;
};

// The file system of the operating system, rooted at `directory` (the current directory by
// default). Handles still open when it is destroyed are closed, but for those of `streams`.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory = ".", StandardStreams streams = {});
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  int OpenExisting(std::string_view name, int& handle) override;
  int OpenForReading(std::string_view name, int& handle) override;
  int OpenInput(std::string_view name, int& handle) override;
  int OpenStandardInput(int& handle) override;
  int OpenStandardOutput(int& handle) override;
  int CreateUnique(std::string_view prefix, uint32_t bits, std::string& name, int& handle) override;
  int LockExclusive(int handle) override;
  int LockShared(int handle) override;
  int Seek(int handle, uint64_t offset) override;
  int Read(int handle, uint8_t* buffer, size_t size, size_t& got) override;
  int Write(int handle, const uint8_t* data, size_t size, size_t& written) override;
  int Sync(int handle) override;
  int InspectOpen(int handle, FileInfo& info) override;
  int Inspect(std::string_view name, bool follow, FileInfo& info) override;
  int SetPermissions(int handle, uint32_t bits) override;
  int SetOwner(int handle, const FileOwner& owner) override;
  int Close(int handle) override;
  int Remove(std::string_view name) override;
  int Link(std::string_view existing, std::string_view name) override;
  int LinkUnique(std::string_view existing, std::string_view prefix, std::string& name) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Exchange(std::string_view a, std::string_view b) override;
  int SyncDirectory(std::string_view name) override;
  int ListFolder(std::string_view name, std::vector<std::string>& names) override;
  int CanChangeFolder(std::string_view name) override;
  int Resolve(std::string_view name, std::string& file) override;

 private:
  std::string PathOf(std::string_view name) const;
  int Open(std::string_view name, int flags, bool fifo, int& handle);
  int Adopt(int fd, bool stream, int& handle);
  int Borrow(int fd, int& handle);
  bool Owns(int handle) const;
  bool IsStream(int handle) const;
  int ReadStream(int handle, uint8_t* buffer, size_t size, size_t& got);
  int WriteStream(int handle, const uint8_t* data, size_t size, size_t& written);

  std::string directory_;
  StandardStreams streams_;
  std::vector<int> open_;      // descriptors handed out and not yet closed
  std::vector<int> borrowed_;  // of those, the standard streams', which stay open
  std::vector<int> waited_;    // of those, the streams', whose reads and writes wait in poll
};

}  // namespace rx11
