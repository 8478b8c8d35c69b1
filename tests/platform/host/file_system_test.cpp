/*
 * Checks the file system layer against the real operating system, in temporary folders, with
 * FIFOs, pipes and a pseudo-terminal. Its calls return 0 or an errno value and pass results
 * through reference arguments. A handle comes from one of the opening calls and is good until it
 * is closed, after which it is refused. The later tests cover waiting: reads and writes that go on
 * until the whole stream has passed, and signals that must break such a wait.
 */
#include "platform/host/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/signals.h"
#include "platform/program_exit.h"
#include "support/fake_file_system.h"
#include "support/pty_device.h"
#include "support/standard_pipes.h"

namespace rx11 {
namespace {

using testing::StandardPipes;
using testing::TempDir;
using namespace std::chrono_literals;

// Fills a buffer so that lost, repeated or swapped blocks show. With i * 7 alone the bytes would
// repeat every 256, as 7 * 256 is itself a multiple of 256; the quotient shifts each round. Byte 0
// is 0, while byte 256 is 1792 + 1, which is 1 once cut to eight bits.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// What one read of `handle` gets when it asks for a byte more than `size`: the whole of a
// stream that ends after `size` bytes.
std::vector<uint8_t> ReadPastItsEnd(PosixFileSystem& files, int handle, size_t size) {
  // The spare byte makes the read go on to the end of the stream, and a stream that brings too
  // much shows as a longer result.
  std::vector<uint8_t> bytes(size + 1);
  size_t got = 0;
  EXPECT_EQ(files.Read(handle, bytes.data(), bytes.size(), got), 0);
  bytes.resize(got);
  return bytes;
}

// Everything a reader on `fd` gets until its writers are gone, waiting for it as it comes.
std::vector<uint8_t> Drain(int fd) {
  std::vector<uint8_t> bytes;
  uint8_t piece[8192];
  for (;;) {
    // What poll returns does not matter: the read that follows tells bytes, end and error apart.
    // When a descriptor that does not block has nothing yet, the read gives EAGAIN and the loop
    // waits again.
    pollfd ready{fd, POLLIN, 0};
    ::poll(&ready, 1, 5000);
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) return bytes;
    bytes.insert(bytes.end(), piece, piece + n);
  }
}

TEST(DosErrorNumber, MapsOperatingSystemErrorsToDosNumbers) {
  struct Case {
    int os_error;
    FileOp op;
    int dos;
  };
  // The operation decides where the error alone does not: EIO is 161 on a read, 160 on a write and
  // 162 on a seek. Several errors share a number, as EMFILE and ENFILE do with 4.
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
  // The missing name must be reported, and the check below makes sure that the attempt left no
  // empty file behind.
  EXPECT_EQ(files.OpenExisting("RX11.DAT", handle), ENOENT);
  EXPECT_FALSE(dir.Exists("RX11.DAT"));
}

TEST(PosixFileSystem, OpenExistingKeepsTheContentAndReadsAndWritesIt) {
  TempDir dir;
  dir.WriteFile("RX11.DAT", {1, 2, 3, 4, 5});
  PosixFileSystem files(dir.path());
  int handle = -1;
  ASSERT_EQ(files.OpenExisting("RX11.DAT", handle), 0);
  // From offset 3 of five bytes only two are left, so asking for four gets 2 and no error. A short
  // count is how the end of the file shows.
  ASSERT_EQ(files.Seek(handle, 3), 0);
  uint8_t got_bytes[4] = {};
  size_t got = 0;
  ASSERT_EQ(files.Read(handle, got_bytes, sizeof got_bytes, got), 0);
  EXPECT_EQ(got, 2u);  // the end of the file
  EXPECT_EQ(got_bytes[0], 4);
  EXPECT_EQ(got_bytes[1], 5);
  const uint8_t nine = 9;
  size_t written = 0;
  // Offsets count from the start of the file: the read left the position at 5, and this puts it on
  // the second byte.
  ASSERT_EQ(files.Seek(handle, 1), 0);
  ASSERT_EQ(files.Write(handle, &nine, 1, written), 0);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(files.Sync(handle), 0);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(dir.ReadFile("RX11.DAT"), (std::vector<uint8_t>{1, 9, 3, 4, 5}));
}

// The system itself lets a directory be opened for reading, so the refusal there has to come from
// a check of the file's kind.
TEST(PosixFileSystem, OpenExistingRefusesWhatIsNotARegularFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("ADIR"));
  ASSERT_EQ(::mkfifo(dir.PathOf("FIFO").c_str(), 0600), 0);
  PosixFileSystem files(dir.path());
  int handle = -1;
  EXPECT_EQ(files.OpenExisting("ADIR", handle), EISDIR);
  // A FIFO with no writer must not keep the open waiting.
  EXPECT_EQ(files.OpenExisting("FIFO", handle), EACCES);
  EXPECT_EQ(files.OpenForReading("ADIR", handle), EISDIR);
  EXPECT_EQ(files.OpenForReading("FIFO", handle), EACCES);
}

TEST(PosixFileSystem, CreateUniqueMakesANewNameWithTheBitsTheUmaskLeaves) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  // The umask belongs to the whole process, so it is put back before the first assertion that
  // could leave the test. Of the bits asked for, 0666 without 027 leaves 0640, and 0600 loses
  // nothing.
  const mode_t umask_was = ::umask(027);
  std::string first, second;
  int a = -1, b = -1;
  const int made_first = files.CreateUnique("RX11.DAT.rx11-", 0666, first, a);
  const int made_second = files.CreateUnique("RX11.DAT.rx11-", 0600, second, b);
  ::umask(umask_was);
  ASSERT_EQ(made_first, 0);
  ASSERT_EQ(made_second, 0);
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    SCOPED_TRACE(name);
    // The prefix has 14 characters and the made-up part six, all letters or digits. That is why
    // the loop below looks at the name from position 14 on.
    ASSERT_EQ(name.size(), std::string("RX11.DAT.rx11-").size() + 6);
    EXPECT_TRUE(name.starts_with("RX11.DAT.rx11-"));
    for (char c : name.substr(14)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
  }
  struct stat st {};
  ASSERT_EQ(::stat(dir.PathOf(first).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat(dir.PathOf(second).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const uint8_t byte = 7;
  size_t written = 0;
  // The handle is open for writing as it comes, with no second open by name.
  ASSERT_EQ(files.Write(a, &byte, 1, written), 0);
  ASSERT_EQ(files.Close(a), 0);
  EXPECT_EQ(dir.ReadFile(first), std::vector<uint8_t>{7});
}

TEST(PosixFileSystem, LinkUniqueGivesTheFileANewNameOfThePrefix) {
  TempDir dir;
  dir.WriteFile("F", {4, 2});
  PosixFileSystem files(dir.path());
  std::string name;
  ASSERT_EQ(files.LinkUnique("F", "F.bak.rx11-", name), 0);
  EXPECT_TRUE(name.starts_with("F.bak.rx11-"));
  EXPECT_EQ(dir.ReadFile(name), (std::vector<uint8_t>{4, 2}));
  // A source that does not exist ends the call with its own error.
  EXPECT_EQ(files.LinkUnique("none", "F.bak.rx11-", name), ENOENT);
}

// Both opens are in one process and must still shut each other out, so the lock has to belong to
// the open file. Locks owned by the process, like those of fcntl's F_SETLK, would let the second
// one through. The refusal comes at once instead of waiting for the holder.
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

// Once released, a handle is refused for good until an open gives it out again. The file system
// has to check its own record, because a bare number could meanwhile stand for another open file.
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
  // Descriptor 0 may well be open in the process, but no opening call returned it.
  EXPECT_EQ(files.LockExclusive(0), EBADF);  // standard input is not the file system's
}

TEST(PosixFileSystem, ASharedLockKeepsOutAnExclusiveOneButNotAnotherShared) {
  TempDir dir;
  dir.WriteFile("RX11.DAT", {0});
  PosixFileSystem first(dir.path());
  PosixFileSystem second(dir.path());
  int a = -1, b = -1, c = -1;
  // A shared lock is taken through a handle opened only for reading. The attempt on b fails and
  // holds nothing, so it does not stand in the way of c.
  ASSERT_EQ(first.OpenForReading("RX11.DAT", a), 0);
  ASSERT_EQ(first.LockShared(a), 0);
  ASSERT_EQ(second.OpenExisting("RX11.DAT", b), 0);
  EXPECT_EQ(second.LockExclusive(b), EWOULDBLOCK);
  ASSERT_EQ(second.OpenForReading("RX11.DAT", c), 0);
  EXPECT_EQ(second.LockShared(c), 0);
}

TEST(PosixFileSystem, ExchangeSwapsTwoFilesAndNeedsBoth) {
  TempDir dir;
  dir.WriteFile("A", {1});
  dir.WriteFile("B", {2, 2});
  PosixFileSystem files(dir.path());
  ASSERT_EQ(files.Exchange("A", "B"), 0);
  EXPECT_EQ(dir.ReadFile("A"), (std::vector<uint8_t>{2, 2}));
  EXPECT_EQ(dir.ReadFile("B"), (std::vector<uint8_t>{1}));
  // With one name missing nothing is moved: the error comes back and A keeps the content it had.
  EXPECT_EQ(files.Exchange("A", "C"), ENOENT);
  EXPECT_EQ(dir.ReadFile("A"), (std::vector<uint8_t>{2, 2}));
}

TEST(PosixFileSystem, RenameReplacesAndLinkRefusesATakenName) {
  TempDir dir;
  dir.WriteFile("NEW", {9});
  dir.WriteFile("OLD", {1});
  PosixFileSystem files(dir.path());
  // OLD is taken, so the link is refused, while the rename below replaces that same name without
  // complaint.
  EXPECT_EQ(files.Link("NEW", "OLD"), EEXIST);
  ASSERT_EQ(files.Link("NEW", "SECOND"), 0);
  ASSERT_EQ(files.Rename("NEW", "OLD"), 0);
  EXPECT_FALSE(dir.Exists("NEW"));
  EXPECT_EQ(dir.ReadFile("OLD"), std::vector<uint8_t>{9});
  // The link made before the rename still leads to the content, because it is a name of the file
  // and not of NEW.
  EXPECT_EQ(dir.ReadFile("SECOND"), std::vector<uint8_t>{9});
}

// A relative target counts from the folder of the link: "a/rel" holds "b/file" and resolves to
// "a/b/file". "chain" takes two steps to the same place, and an absolute target stays absolute. A
// missing name is no error and comes back as it was given. A link to itself ends in ELOOP.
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

TEST(PosixFileSystem, SetPermissionsSetsTheModesLowBitsAndInspectOpenReadsThem) {
  TempDir dir;
  dir.WriteFile("F", {0});
  PosixFileSystem files(dir.path());
  int handle = -1;
  ASSERT_EQ(files.OpenExisting("F", handle), 0);
  // The mode is set through the open handle, and the umask takes nothing from it, unlike when a
  // file is made.
  ASSERT_EQ(files.SetPermissions(handle, 0751), 0);
  FileInfo info;
  ASSERT_EQ(files.InspectOpen(handle, info), 0);
  EXPECT_EQ(info.bits, 0751u);
  EXPECT_EQ(info.kind, FileKind::kRegular);
  struct stat st {};
  ASSERT_EQ(::stat(dir.PathOf("F").c_str(), &st), 0);
  // The mask 07777 strips the file type, which st_mode carries in its higher bits.
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  // Device and inode number together identify the file, whatever name led to it.
  EXPECT_EQ(info.id, (FileId{st.st_dev, st.st_ino}));
  EXPECT_EQ(info.owner, (FileOwner{st.st_uid, st.st_gid}));
}

TEST(PosixFileSystem, InspectTellsWhatANameIsWithOrWithoutFollowingLinks) {
  TempDir dir;
  dir.WriteFile("file", {1});
  std::filesystem::create_directory(dir.PathOf("folder"));
  std::filesystem::create_symlink("file", dir.PathOf("to-file"));
  std::filesystem::create_symlink("folder", dir.PathOf("to-folder"));
  std::filesystem::create_symlink("none", dir.PathOf("dangling"));
  ASSERT_EQ(::mkfifo(dir.PathOf("fifo").c_str(), 0600), 0);
  PosixFileSystem files(dir.path());
  struct Case {
    const char* name;
    FileKind itself, followed;
  };
  // A missing name is a kind of its own and not an error, so Inspect returns 0 for it. The
  // dangling link shows both sides: the link itself is there, and what it leads to is missing.
  const Case cases[] = {
      {"file", FileKind::kRegular, FileKind::kRegular},
      {"folder", FileKind::kDirectory, FileKind::kDirectory},
      {"to-file", FileKind::kSymbolicLink, FileKind::kRegular},
      {"to-folder", FileKind::kSymbolicLink, FileKind::kDirectory},
      {"dangling", FileKind::kSymbolicLink, FileKind::kMissing},
      {"fifo", FileKind::kOther, FileKind::kOther},
      {"none", FileKind::kMissing, FileKind::kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileInfo itself, followed;
    ASSERT_EQ(files.Inspect(c.name, false, itself), 0);
    ASSERT_EQ(files.Inspect(c.name, true, followed), 0);
    EXPECT_EQ(itself.kind, c.itself);
    EXPECT_EQ(followed.kind, c.followed);
  }
  FileInfo file, link;
  ASSERT_EQ(files.Inspect("file", false, file), 0);
  ASSERT_EQ(files.Inspect("to-file", true, link), 0);
  // The same id through the link and through the plain name is how two names can be recognized as
  // one file.
  EXPECT_EQ(file.id, link.id);
  FileInfo info;
  // A path that goes through an ordinary file is an error, not a missing file.
  EXPECT_EQ(files.Inspect("file/below", false, info), ENOTDIR);
}

TEST(PosixFileSystem, SetOwnerGivesTheFileItsOwnerAndGroup) {
  TempDir dir;
  dir.WriteFile("F", {0});
  PosixFileSystem files(dir.path());
  int handle = -1;
  ASSERT_EQ(files.OpenExisting("F", handle), 0);
  FileInfo before;
  ASSERT_EQ(files.InspectOpen(handle, before), 0);
  // Root may give a file away; anyone else only to a group of theirs.
  const FileOwner wanted = ::geteuid() == 0 ? FileOwner{1234, 5678} : before.owner;
  // For anyone but root this sets the owner the file already has, which the system allows. Giving
  // it to another user is then tried below and must fail with EPERM.
  ASSERT_EQ(files.SetOwner(handle, wanted), 0);
  FileInfo after;
  ASSERT_EQ(files.InspectOpen(handle, after), 0);
  EXPECT_EQ(after.owner, wanted);
  if (::geteuid() != 0) {
    EXPECT_EQ(files.SetOwner(handle, {before.owner.user + 1, before.owner.group}), EPERM);
  }
}

TEST(PosixFileSystem, ListFolderNamesEverythingButTheDotEntries) {
  TempDir dir;
  dir.WriteFile("a", {});
  dir.WriteFile("b.rx11-XYZ123", {});
  std::filesystem::create_directory(dir.PathOf("sub"));
  PosixFileSystem files(dir.path());
  std::vector<std::string> names;
  ASSERT_EQ(files.ListFolder(".", names), 0);
  // A folder lists its names in no set order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b.rx11-XYZ123", "sub"}));
  EXPECT_EQ(files.ListFolder("none", names), ENOENT);
}

TEST(PosixFileSystem, CanChangeFolderAsksWhetherNamesMayBeMadeThere) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  EXPECT_EQ(files.CanChangeFolder("."), 0);
  EXPECT_EQ(files.CanChangeFolder("none"), ENOENT);
  // Root is not held back by permission bits, so the refusal can be tested only as another user.
  // Mode 0500 lets the folder be read and entered but no name be made in it.
  if (::geteuid() != 0) {
    std::filesystem::create_directory(dir.PathOf("closed"));
    ASSERT_EQ(::chmod(dir.PathOf("closed").c_str(), 0500), 0);
    EXPECT_EQ(files.CanChangeFolder("closed"), EACCES);
  }
}

// What Sync returns is the kernel's flush of that very file: a file of the kernel's own, which
// has no flush, says so.
TEST(PosixFileSystem, SyncFlushesTheOpenFileAndSaysWhenItCannot) {
  TempDir dir;
  dir.WriteFile("F", {1, 2, 3});
  PosixFileSystem files(dir.path());
  int handle = -1, reading = -1, kernels = -1;
  ASSERT_EQ(files.OpenExisting("F", handle), 0);
  ASSERT_EQ(files.OpenForReading("F", reading), 0);
  const uint8_t nine = 9;
  size_t written = 0;
  ASSERT_EQ(files.Write(handle, &nine, 1, written), 0);
  EXPECT_EQ(files.Sync(handle), 0);
  // The flush works through a handle opened for reading as well.
  EXPECT_EQ(files.Sync(reading), 0);
  EXPECT_EQ(dir.ReadFile("F"), (std::vector<uint8_t>{9, 2, 3}));
  // An absolute name is taken as it stands and not looked up under the temporary folder.
  ASSERT_EQ(files.OpenForReading("/proc/self/status", kernels), 0);
  EXPECT_EQ(files.Sync(kernels), EINVAL);
  ASSERT_EQ(files.Close(handle), 0);
  EXPECT_EQ(files.Sync(handle), EBADF);
}

TEST(PosixFileSystem, SyncDirectoryFlushesAFolderThatExists) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("sub"));
  PosixFileSystem files(dir.path());
  EXPECT_EQ(files.SyncDirectory("."), 0);
  EXPECT_EQ(files.SyncDirectory("sub"), 0);
  // A folder that is not there is reported, not passed over as having nothing to flush.
  EXPECT_EQ(files.SyncDirectory("none"), ENOENT);
}

// What may be read once to its end: a file or a pipe, never something that could keep the open
// waiting (a FIFO without a writer) or that is no file at all.
TEST(PosixFileSystem, OpenInputTakesAFileOrAFifoAtOnceAndRefusesTheRest) {
  TempDir dir;
  dir.WriteFile("file", {1, 2});
  std::filesystem::create_directory(dir.PathOf("folder"));
  std::filesystem::create_symlink("/dev/null", dir.PathOf("device"));
  ASSERT_EQ(::mkfifo(dir.PathOf("fifo").c_str(), 0600), 0);
  PosixFileSystem files(dir.path());
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {
      {"file", 0}, {"fifo", 0}, {"folder", EISDIR}, {"device", EACCES}, {"none", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int handle = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(files.OpenInput(c.name, handle), c.error);
    // An open that waited for the FIFO's writer would hang here, since none ever comes. The time
    // limit states that the answer has to be immediate for all the kinds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    if (c.error == 0) {
      EXPECT_EQ(files.Close(handle), 0);
    }
  }
}

// The read waits for a writer to come, takes what it writes, and ends once it has gone.
TEST(PosixFileSystem, AFifosReadWaitsForItsWriterAndEndsWithIt) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.PathOf("fifo").c_str(), 0600), 0);
  PosixFileSystem files(dir.path());
  int handle = -1;
  ASSERT_EQ(files.OpenInput("fifo", handle), 0);
  // More than the 64 KiB a Linux pipe usually holds, so the single read has to gather several
  // pieces.
  const std::vector<uint8_t> sent = Pattern(100 * 1024);
  std::thread writer([&] {
    // The pause lets the read normally start before there is a writer. Reading a FIFO that nobody
    // has open for writing gives 0 bytes at once, just like the end of the stream, and the read
    // must not take it for that.
    std::this_thread::sleep_for(50ms);
    const int fd = ::open(dir.PathOf("fifo").c_str(), O_WRONLY | O_CLOEXEC);
    for (size_t at = 0; fd >= 0 && at < sent.size();) {
      // One write may take only part of what is left, so the loop goes on from where it stopped.
      // If the open failed, the loop is not entered.
      const ssize_t n = ::write(fd, sent.data() + at, sent.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::close(fd);
  });
  EXPECT_EQ(ReadPastItsEnd(files, handle, sent.size()), sent);
  writer.join();
  EXPECT_EQ(files.Close(handle), 0);
}

// Standard input and output are the program's own: read and written as streams, more than a
// pipe holds at once, and still open once their handles are released.
TEST(PosixFileSystem, TheStandardStreamsAreReadAndWrittenAndLeftOpen) {
  TempDir dir;
  StandardPipes pipes;
  const std::vector<uint8_t> sent = Pattern(200 * 1024);
  {
    // The block ends the file system's life before the last check, which looks at what its
    // destructor left open.
    PosixFileSystem files(dir.path(), pipes.Streams());
    int in = -1, out = -1;
    ASSERT_EQ(files.OpenStandardInput(in), 0);
    ASSERT_EQ(files.OpenStandardOutput(out), 0);
    // Feeding needs a thread of its own: the pipe cannot hold all the bytes, so feeder and reader
    // must run side by side.
    std::thread feeder([&] { pipes.Feed(sent); });
    EXPECT_EQ(ReadPastItsEnd(files, in, sent.size()), sent);
    feeder.join();

    std::vector<uint8_t> drained;
    // Here too the pipe fills up long before the write is done, so somebody has to empty it
    // meanwhile.
    std::thread drainer([&] { drained = Drain(pipes.output_reader()); });
    size_t written = 0;
    EXPECT_EQ(files.Write(out, sent.data(), sent.size(), written), 0);
    EXPECT_EQ(written, sent.size());
    EXPECT_EQ(files.Close(in), 0);
    EXPECT_EQ(files.Close(out), 0);
    uint8_t byte = 0;
    size_t got = 0;
    // The handle is released although the descriptor behind it stays open.
    EXPECT_EQ(files.Read(in, &byte, 1, got), EBADF);
    // F_GETFD fails on a closed descriptor, so any answer but -1 shows that it is still open.
    EXPECT_NE(::fcntl(pipes.Streams().in, F_GETFD), -1);
    EXPECT_NE(::fcntl(pipes.Streams().out, F_GETFD), -1);
    // Drain returns only when no writer is left, so the output must be ended before the join. The
    // drained bytes may be compared only after the join, as the thread fills them until then.
    pipes.EndOutput();
    drainer.join();
    EXPECT_EQ(drained, sent);
    // This handle is left unclosed on purpose, so that the destructor has one to release.
    ASSERT_EQ(files.OpenStandardInput(in), 0);
  }
  EXPECT_NE(::fcntl(pipes.Streams().in, F_GETFD), -1) << "a handle its end left open";
}

TEST(PosixFileSystem, InspectOpenTellsATerminalAndAFilesSize) {
  TempDir dir;
  dir.WriteFile("file", Pattern(196));
  testing::PtyPair pty;
  StandardPipes pipes;
  // The pair gives the input first and then the output; the terminal stands in for standard input.
  PosixFileSystem on_terminal(dir.path(), {pty.slave(), 1});
  PosixFileSystem on_pipe(dir.path(), pipes.Streams());
  // Handles belong to the file system that gave them out, so each is inspected through its own.
  int terminal = -1, pipe = -1, file = -1;
  ASSERT_EQ(on_terminal.OpenStandardInput(terminal), 0);
  ASSERT_EQ(on_pipe.OpenStandardInput(pipe), 0);
  ASSERT_EQ(on_pipe.OpenInput("file", file), 0);
  FileInfo info;
  ASSERT_EQ(on_terminal.InspectOpen(terminal, info), 0);
  EXPECT_EQ(info.kind, FileKind::kTerminal);
  ASSERT_EQ(on_pipe.InspectOpen(pipe, info), 0);
  EXPECT_EQ(info.kind, FileKind::kOther);
  ASSERT_EQ(on_pipe.InspectOpen(file, info), 0);
  EXPECT_EQ(info.kind, FileKind::kRegular);
  EXPECT_EQ(info.size, 196u);
}

// A standard stream closed when the program began leaves its number to the next open, which is
// then one of the program's files and never written or read as the stream.
TEST(PosixFileSystem, AStandardStreamThatIsOneOfItsOwnFilesIsRefused) {
  TempDir dir;
  dir.WriteFile("RX11.DAT", {1});
  // A new descriptor gets the lowest free number. Making one and closing it at once therefore
  // tells which number the next open will get, and the assertion on bank confirms it.
  const int next = ::dup(0);
  ASSERT_GE(next, 0);
  ::close(next);
  PosixFileSystem files(dir.path(), {next, next});
  int bank = -1, handle = -1;
  ASSERT_EQ(files.OpenExisting("RX11.DAT", bank), 0);
  ASSERT_EQ(bank, next);
  // The refusal must come when the stream is opened: otherwise output meant for it would be
  // written into the data file.
  EXPECT_EQ(files.OpenStandardOutput(handle), EBADF);
  EXPECT_EQ(files.OpenStandardInput(handle), EBADF);
}

// Before the MIDI side is open the program's signals are blocked; a stream's wait lets them
// through, so that Ctrl-C, SIGTERM and SIGHUP end the program there with their status, also
// while a pipe keeps bringing bytes. In a child process of its own, which an alarm ends should
// the wait stay deaf.
TEST(PosixFileSystem, AStreamsWaitEndsAtASignal) {
  struct Case {
    const char* what;
    int signal;
    bool flowing;  // standard input brings bytes as fast as they are read
    std::function<void(PosixFileSystem&)> wait;
  };
  uint8_t buffer[4096];
  const std::vector<uint8_t> lot = Pattern(200 * 1024);
  const auto read_input = [&](PosixFileSystem& files) {
    int handle = -1;
    size_t got = 0;
    if (files.OpenStandardInput(handle) != 0) return;
    // With a pipe that keeps flowing this loop has no end of its own; only the exception raised
    // for the signal leaves it.
    while (files.Read(handle, buffer, sizeof buffer, got) == 0 && got > 0) {
    }
  };
  const Case cases[] = {
      {"a silent pipe on standard input", SIGINT, false, read_input},
      {"a pipe that never pauses", SIGTERM, true, read_input},
      {"a FIFO that no writer opened", SIGTERM, false,
       [&](PosixFileSystem& files) {
         int handle = -1;
         size_t got = 0;
         if (files.OpenInput("fifo", handle) == 0) files.Read(handle, buffer, sizeof buffer, got);
       }},
      {"a full pipe on standard output", SIGHUP, false,
       [&](PosixFileSystem& files) {
         int handle = -1;
         size_t written = 0;
         if (files.OpenStandardOutput(handle) == 0) {
           // Nobody empties this pipe, so the write fills it and then waits with most of the bytes
           // unsent.
           files.Write(handle, lot.data(), lot.size(), written);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // EXPECT_EXIT runs the block in a child process, so the handlers, the detached threads and the
    // alarm end with it and do not reach the other tests.
    EXPECT_EXIT(
        {
          TempDir dir;
          ::mkfifo(dir.PathOf("fifo").c_str(), 0600);
          StandardPipes pipes;
          PosixFileSystem files(dir.path(), pipes.Streams());
          InstallSignalHandlers();
          std::thread feeder([&] {
            while (c.flowing) pipes.Feed(lot, false);
          });
          std::thread sender([&c] {
            // The delay gives the wait time to begin, so that the signal normally arrives in the
            // middle of it.
            std::this_thread::sleep_for(100ms);
            ::kill(::getpid(), c.signal);
          });
          feeder.detach();
          sender.detach();
          ::alarm(5);
          try {
            // A wait that simply returns falls through to exit code 2, so an error or an early end
            // of the stream cannot pass for success.
            c.wait(files);
          } catch (const ProgramExit& e) {
            // The status must be 128 plus the signal's number, for example 130 for SIGINT, which
            // is 2. Only then does the child exit with 0. A child ended by the alarm dies of a
            // signal and has no exit code, which fails the check as well.
            std::_Exit(e.status() == 128 + c.signal ? 0 : 1);
          }
          std::_Exit(2);
        },
        ::testing::ExitedWithCode(0), "");
  }
  ClearSignalWake();  // the children share the descriptor and made it readable
}

}  // namespace
}  // namespace rx11
