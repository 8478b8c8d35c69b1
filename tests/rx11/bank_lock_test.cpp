// The lock on the bank file itself, whatever replaces the file around it.

#include "rx11/bank_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using testing::FaultyFileSystem;
using testing::TempDir;

// A temporary directory with a one-byte bank file, seen through a real file system and through a
// wrapper that records calls and can run a hook before a lock.
struct LockRig {
  LockRig() { dir.WriteFile("RX11.DAT", {1}); }
  // Puts a new file under the name, as a writer's replacement does.
  void Replace(uint8_t byte) {
    dir.WriteFile("new", {byte});
    // Renaming over an existing name swaps the file in one step. A handle opened earlier still
    // refers to the old file, whose id then differs from the one under the name.
    std::filesystem::rename(dir.PathOf("new"), dir.PathOf("RX11.DAT"));
  }
  // Asks the real file system directly, so the lookup does not pass through the wrapper whose
  // calls the tests count.
  FileId IdOfName() {
    FileInfo info;
    EXPECT_EQ(real.Inspect("RX11.DAT", true, info), 0);
    return info.id;
  }

  // The order of these members matters: each is built from the one before, and the directory must
  // outlive both file systems.
  TempDir dir;
  PosixFileSystem real{dir.path()};
  FaultyFileSystem files{real};
};

// The version that was replaced between the open and the lock is let go: locking it would keep
// nobody away from the file under the name.
TEST(OpenLocked, AFileReplacedBeforeItsLockIsLetGoAndTheNewOneLocked) {
  for (LockMode mode : {LockMode::kExclusive, LockMode::kShared}) {
    SCOPED_TRACE(mode == LockMode::kShared ? "shared" : "exclusive");
    LockRig r;
    int replaced = 0;
    r.files.before_lock = [&] {
      // Only the first attempt is disturbed: the old file is opened, replaced, found stale and
      // closed, then the second attempt locks the new one.
      if (replaced++ == 0) r.Replace(2);
    };
    int handle = -1;
    FileOp failed = FileOp::kSeek;
    ASSERT_EQ(OpenLocked(r.files, "RX11.DAT", mode, handle, failed), 0);
    FileInfo open;
    ASSERT_EQ(r.files.InspectOpen(handle, open), 0);
    EXPECT_EQ(open.id, r.IdOfName());
    // The one close belongs to the stale handle; the handle returned stays open.
    EXPECT_EQ(std::count(r.files.calls.begin(), r.files.calls.end(), "close"), 1);
  }
}

TEST(OpenLocked, AFileThatKeepsBeingReplacedIsInUse) {
  LockRig r;
  int replaced = 0;
  // Replaces the file before every lock, so no attempt can succeed and the counter equals the
  // number of attempts.
  r.files.before_lock = [&] { r.Replace(static_cast<uint8_t>(++replaced)); };
  int handle = -1;
  FileOp failed = FileOp::kSeek;
  EXPECT_EQ(OpenLocked(r.files, "RX11.DAT", LockMode::kExclusive, handle, failed), EWOULDBLOCK);
  EXPECT_EQ(failed, FileOp::kLock);
  // Each attempt closes its own handle, so giving up leaks none. The number of attempts itself is
  // left open.
  EXPECT_EQ(std::count(r.files.calls.begin(), r.files.calls.end(), "close"), replaced);
}

TEST(OpenLocked, WritersKeepOutEveryoneAndReadersOnlyWriters) {
  struct Case {
    LockMode held, wanted;
    int error;
  };
  const Case cases[] = {
      {LockMode::kExclusive, LockMode::kExclusive, EWOULDBLOCK},
      {LockMode::kExclusive, LockMode::kShared, EWOULDBLOCK},
      {LockMode::kShared, LockMode::kExclusive, EWOULDBLOCK},
      {LockMode::kShared, LockMode::kShared, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.held)) + " " +
                 std::to_string(static_cast<int>(c.wanted)));
    LockRig r;
    // A second file system on the same directory plays the other program; its handle stays open,
    // and so locked, during the second call.
    PosixFileSystem other(r.dir.path());
    int held = -1, handle = -1;
    FileOp failed = FileOp::kSeek;
    ASSERT_EQ(OpenLocked(other, "RX11.DAT", c.held, held, failed), 0);
    EXPECT_EQ(OpenLocked(r.files, "RX11.DAT", c.wanted, handle, failed), c.error);
    if (c.error != 0) {
      EXPECT_EQ(failed, FileOp::kLock);
    }
  }
}

TEST(OpenLocked, AFileThatCannotBeOpenedSaysItWasTheOpen) {
  LockRig r;
  int handle = -1;
  FileOp failed = FileOp::kSeek;
  EXPECT_EQ(OpenLocked(r.files, "none", LockMode::kShared, handle, failed), ENOENT);
  EXPECT_EQ(failed, FileOp::kOpen);
  std::filesystem::create_directory(r.dir.PathOf("folder"));
  EXPECT_EQ(OpenLocked(r.files, "folder", LockMode::kExclusive, handle, failed), EISDIR);
  EXPECT_EQ(failed, FileOp::kOpen);
}

}  // namespace
}  // namespace rx11
