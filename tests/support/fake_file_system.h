#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/file_system.h"

namespace rx11::testing {

// One failure to inject into a file operation: after `after` calls that go through, the next
// `times` calls (every later one when negative) fail with `error`. For a read or a write,
// `partial` bytes still reach the real file before the failure (a write that stops part way);
// `shortened` makes it a read or write that stops there with no error at all.
struct Fault {
  int error = 0;
  int after = 0;
  int times = 1;
  size_t partial = 0;
  bool shortened = false;
};

// A file system in front of a real one that fails the operations a test chooses, for the
// errors a test cannot cause for real (a read-only file, a full disk, an I/O error, a
// read-only file system). It keeps a log of the calls that reach it: "open RX11.DAT",
// "open to read RX11.DAT", "open input song.syx", "open standard input", "open standard
// output", "create RX11.DAT.rx11-XXXXXX", "lock", "lock shared", "seek 8458",
// "read 8458", "write 8458", "sync", "inspect-open", "inspect RX11.DAT", "follow RX11.DAT",
// "set-permissions 644" (octal), "set-owner 1000:100", "close", "remove RX11.DAT",
// "link A B", "rename A B", "exchange A B", "sync-dir .", "list .", "can-change .",
// "resolve RX11.DAT". A unique name it made is logged as its prefix and XXXXXX.
class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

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

  // `open` covers every open, `inspect` Inspect and InspectOpen, `create` CreateUnique, `link`
  // both links.
  Fault open, create, lock, seek, read, write, sync, inspect, set_permissions, set_owner, close,
      remove, link, rename, exchange, sync_dir, list, can_change, resolve;
  std::vector<std::string> calls;
  // The unique names made, in order.
  std::vector<std::string> made;
  // Runs before each lock reaches the real file system: another program acting between a
  // file's open and its lock.
  std::function<void()> before_lock;

 private:
  // Whether this call of an operation with fault `f` is to fail.
  static bool Fires(Fault& f);
  // `name` as the log shows it.
  std::string Logged(std::string_view name) const;
  void Note(std::string_view prefix, const std::string& name);

  FileSystem& real_;
  std::vector<std::pair<std::string, std::string>> patterns_;  // a made name, its pattern
};

// A directory of its own under the system's temporary directory, removed with everything in
// it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }
  void WriteFile(std::string_view name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> ReadFile(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // The names in the directory, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace rx11::testing
