#include "platform/host/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using testing::TempDir;

TEST(DosErrorNumber, MapsOperatingSystemErrorsToDosNumbers) {
  struct Case {
    int os_error;
    FileOp op;
    int dos;
  };
  const Case cases[] = {
      {ENOENT, FileOp::kOpen, 2},    {ENOTDIR, FileOp::kOpen, 3},     {EMFILE, FileOp::kOpen, 4},
      {ENFILE, FileOp::kOpen, 4},    {EACCES, FileOp::kOpen, 5},      {EPERM, FileOp::kOpen, 5},
      {EISDIR, FileOp::kOpen, 5},    {EWOULDBLOCK, FileOp::kLock, 5}, {EROFS, FileOp::kOpen, 150},
      {EROFS, FileOp::kWrite, 150},  {ENOMEDIUM, FileOp::kRead, 152}, {ENXIO, FileOp::kOpen, 152},
      {ENOSPC, FileOp::kWrite, 101}, {EDQUOT, FileOp::kWrite, 101},   {EIO, FileOp::kRead, 161},
      {EIO, FileOp::kWrite, 160},    {EIO, FileOp::kSeek, 162},       {EINVAL, FileOp::kSeek, 162},
      {ENOLCK, FileOp::kLock, 162},  {EBADF, FileOp::kClose, 162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OsErrorText(c.os_error) + " in operation " +
                 std::to_string(static_cast<int>(c.op)));
    EXPECT_EQ(DosErrorNumber(c.os_error, c.op), c.dos);
  }
}

TEST(PosixFileSystem, OpenExistingNeverCreatesAMissingFile) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  int handle = -1;
  EXPECT_EQ(files.OpenExisting("RX11.DAT", handle), ENOENT);
  EXPECT_FALSE(dir.Exists("RX11.DAT"));
}

TEST(PosixFileSystem, OpenExistingKeepsTheContentAndReadsAndWritesIt) {
  TempDir dir;
  dir.WriteFile("RX11.DAT", {1, 2, 3, 4, 5});
  PosixFileSystem files(dir.path());
  int handle = -1;
  ASSERT_EQ(files.OpenExisting("RX11.DAT", handle), 0);
  ASSERT_EQ(files.Seek(handle, 3), 0);
  uint8_t got_bytes[4] = {};
  size_t got = 0;
  ASSERT_EQ(files.Read(handle, got_bytes, sizeof got_bytes, got), 0);
  EXPECT_EQ(got, 2u);  // the end of the file
  EXPECT_EQ(got_bytes[0], 4);
  EXPECT_EQ(got_bytes[1], 5);
  const uint8_t nine = 9;
  size_t written = 0;
  ASSERT_EQ(files.Seek(handle, 1), 0);
  ASSERT_EQ(files.Write(handle, &nine, 1, written), 0);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(files.Sync(handle), 0);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(dir.ReadFile("RX11.DAT"), (std::vector<uint8_t>{1, 9, 3, 4, 5}));
}

TEST(PosixFileSystem, OpenExistingRefusesWhatIsNotARegularFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("ADIR"));
  ASSERT_EQ(::mkfifo(dir.PathOf("FIFO").c_str(), 0600), 0);
  PosixFileSystem files(dir.path());
  int handle = -1;
  EXPECT_EQ(files.OpenExisting("ADIR", handle), EISDIR);
  // A FIFO with no writer must not keep the open waiting.
  EXPECT_EQ(files.OpenExisting("FIFO", handle), EACCES);
}

TEST(PosixFileSystem, CreateNewRefusesATakenName) {
  TempDir dir;
  dir.WriteFile("RX11.DAT", {7});
  PosixFileSystem files(dir.path());
  int handle = -1;
  EXPECT_EQ(files.CreateNew("RX11.DAT", handle), EEXIST);
  EXPECT_EQ(dir.ReadFile("RX11.DAT"), std::vector<uint8_t>{7});
}

TEST(PosixFileSystem, ASecondOpenCannotLockTheFileUntilTheFirstCloses) {
  TempDir dir;
  dir.WriteFile("RX11.DAT", {0});
  PosixFileSystem first(dir.path());
  PosixFileSystem second(dir.path());
  int a = -1, b = -1;
  ASSERT_EQ(first.OpenExisting("RX11.DAT", a), 0);
  ASSERT_EQ(first.LockExclusive(a), 0);
  ASSERT_EQ(second.OpenExisting("RX11.DAT", b), 0);
  EXPECT_EQ(second.LockExclusive(b), EWOULDBLOCK);
  ASSERT_EQ(first.Close(a), 0);
  EXPECT_EQ(second.LockExclusive(b), 0);
}

TEST(PosixFileSystem, RefusesHandlesItDidNotGiveOut) {
  TempDir dir;
  dir.WriteFile("RX11.DAT", {0});
  PosixFileSystem files(dir.path());
  int handle = -1;
  ASSERT_EQ(files.OpenExisting("RX11.DAT", handle), 0);
  ASSERT_EQ(files.Close(handle), 0);
  uint8_t byte = 0;
  size_t n = 0;
  EXPECT_EQ(files.Read(handle, &byte, 1, n), EBADF);
  EXPECT_EQ(files.Write(handle, &byte, 1, n), EBADF);
  EXPECT_EQ(files.Close(handle), EBADF);
  EXPECT_EQ(files.LockExclusive(0), EBADF);  // standard input is not the file system's
}

TEST(PosixFileSystem, OpenOrCreateMakesAnEmptyFileAndKeepsAnExistingOne) {
  TempDir dir;
  dir.WriteFile("KEPT", {1, 2, 3});
  PosixFileSystem files(dir.path());
  int made = -1, kept = -1;
  ASSERT_EQ(files.OpenOrCreate("MADE", made), 0);
  ASSERT_EQ(files.OpenOrCreate("KEPT", kept), 0);
  EXPECT_EQ(files.LockExclusive(made), 0);
  EXPECT_EQ(files.LockExclusive(kept), 0);
  EXPECT_TRUE(dir.ReadFile("MADE").empty());
  EXPECT_EQ(dir.ReadFile("KEPT"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(PosixFileSystem, ExchangeSwapsTwoFilesAndNeedsBoth) {
  TempDir dir;
  dir.WriteFile("A", {1});
  dir.WriteFile("B", {2, 2});
  PosixFileSystem files(dir.path());
  ASSERT_EQ(files.Exchange("A", "B"), 0);
  EXPECT_EQ(dir.ReadFile("A"), (std::vector<uint8_t>{2, 2}));
  EXPECT_EQ(dir.ReadFile("B"), (std::vector<uint8_t>{1}));
  EXPECT_EQ(files.Exchange("A", "C"), ENOENT);
  EXPECT_EQ(dir.ReadFile("A"), (std::vector<uint8_t>{2, 2}));
}

TEST(PosixFileSystem, RenameReplacesAndLinkRefusesATakenName) {
  TempDir dir;
  dir.WriteFile("NEW", {9});
  dir.WriteFile("OLD", {1});
  PosixFileSystem files(dir.path());
  EXPECT_EQ(files.Link("NEW", "OLD"), EEXIST);
  ASSERT_EQ(files.Link("NEW", "SECOND"), 0);
  ASSERT_EQ(files.Rename("NEW", "OLD"), 0);
  EXPECT_FALSE(dir.Exists("NEW"));
  EXPECT_EQ(dir.ReadFile("OLD"), std::vector<uint8_t>{9});
  EXPECT_EQ(dir.ReadFile("SECOND"), std::vector<uint8_t>{9});
}

TEST(PosixFileSystem, ResolveFollowsSymbolicLinksToTheFileTheyName) {
  TempDir dir;
  std::filesystem::create_directories(dir.PathOf("a/b"));
  dir.WriteFile("a/b/file", {1});
  std::filesystem::create_symlink("b/file", dir.PathOf("a/rel"));
  std::filesystem::create_symlink("a/rel", dir.PathOf("chain"));
  std::filesystem::create_symlink(dir.PathOf("a/b/file"), dir.PathOf("abs"));
  std::filesystem::create_symlink("loop", dir.PathOf("loop"));
  PosixFileSystem files(dir.path());
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"a/b/file", "a/b/file"}, {"missing", "missing"},          {"a/rel", "a/b/file"},
      {"chain", "a/b/file"},    {"abs", dir.PathOf("a/b/file")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file;
    ASSERT_EQ(files.Resolve(c.name, file), 0);
    EXPECT_EQ(file, c.file);
  }
  std::string file;
  EXPECT_EQ(files.Resolve("loop", file), ELOOP);
}

TEST(PosixFileSystem, PermissionsAreTheModesLowBits) {
  TempDir dir;
  dir.WriteFile("F", {0});
  PosixFileSystem files(dir.path());
  int handle = -1;
  ASSERT_EQ(files.OpenExisting("F", handle), 0);
  ASSERT_EQ(files.SetPermissions(handle, 0751), 0);
  uint32_t bits = 0;
  ASSERT_EQ(files.Permissions(handle, bits), 0);
  EXPECT_EQ(bits, 0751u);
  struct stat st {};
  ASSERT_EQ(::stat(dir.PathOf("F").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
}

TEST(PosixFileSystem, SyncDirectoryFlushesAFolderThatExists) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("sub"));
  PosixFileSystem files(dir.path());
  EXPECT_EQ(files.SyncDirectory("."), 0);
  EXPECT_EQ(files.SyncDirectory("sub"), 0);
  EXPECT_EQ(files.SyncDirectory("none"), ENOENT);
}

}  // namespace
}  // namespace rx11
