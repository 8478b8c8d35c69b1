// Bank writes that can never leave a mixed record, and the lock beside the bank file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "rx11/bank_file.h"
#include "support/bank_rig.h"
#include "support/exit_of.h"

namespace rx11 {
namespace {

using testing::ExitOf;
using testing::Filled;
using Names = std::vector<std::string>;

// The file bytes with bank `bank` holding `rec`.
std::vector<uint8_t> With(std::vector<uint8_t> file, uint8_t bank, const BankRecord& rec) {
  std::memcpy(file.data() + bank * kBankRecordSize, static_cast<const void*>(&rec), sizeof rec);
  return file;
}

// RX11.DAT of ten patterned records, opened.
struct WriteRig : testing::BankRig {
  WriteRig() : BankRig(testing::PatternedRecords(10)) {}
  void Open() { OpenBankFile(rig.pc, file); }
  void Write(uint8_t bank, const BankRecord& rec) { WriteBank(rig.pc, file, bank, rec); }
  // The position of the first call `call` from position `from` on.
  size_t Index(std::string_view call, size_t from = 0) const {
    for (size_t i = from; i < files.calls.size(); ++i) {
      if (files.calls[i] == call) return i;
    }
    ADD_FAILURE() << "no call " << call;
    return files.calls.size();
  }
  const std::vector<uint8_t> before = File();
};

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// What a reader holds open of the old file stays as it was: only a whole new one takes its place.
TEST(BankFileWrite, TheOldFileIsNeverWrittenButReplacedByAWholeNewOne) {
  WriteRig b;
  PosixFileSystem reader(b.dir.path());
  int old = -1;
  ASSERT_EQ(reader.OpenForReading("RX11.DAT", old), 0);
  const ino_t inode = InodeOf(b.dir.PathOf("RX11.DAT"));
  b.Open();
  b.Write(4, Filled(4));
  std::vector<uint8_t> seen(b.before.size() + 1);
  size_t got = 0;
  ASSERT_EQ(reader.Read(old, seen.data(), seen.size(), got), 0);
  seen.resize(got);
  reader.Close(old);
  EXPECT_EQ(seen, b.before);
  EXPECT_NE(InodeOf(b.dir.PathOf("RX11.DAT")), inode);
  EXPECT_EQ(b.File(), With(b.before, 4, Filled(4)));
  EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak"}));
}

// A bank file with a second name stays one file: both names see every save, the lock taken by
// either name keeps another instance out, and the undo copy is a copy of its own.
TEST(BankFileWrite, AHardLinkedFileIsWrittenInPlaceAndBothNamesSeeIt) {
  WriteRig b;
  ASSERT_EQ(::link(b.dir.PathOf("RX11.DAT").c_str(), b.dir.PathOf("OTHER").c_str()), 0);
  b.Open();
  b.Write(4, Filled(4));
  b.Write(5, Filled(5));
  const std::vector<uint8_t> now = With(With(b.before, 4, Filled(4)), 5, Filled(5));
  EXPECT_EQ(b.File(), now);
  EXPECT_EQ(b.dir.ReadFile("OTHER"), now);
  EXPECT_EQ(InodeOf(b.dir.PathOf("OTHER")), InodeOf(b.dir.PathOf("RX11.DAT")));
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), b.before);
  EXPECT_TRUE(b.rig.pc.bank_file.notices.empty());
  PosixFileSystem other_files(b.dir.path());
  testing::Rig other(&other_files);
  other.pc.bank_file.name = "OTHER";
  BankFile other_file;
  EXPECT_EQ(std::string(ExitOf([&] { OpenBankFile(other.pc, other_file); }).what()),
            "Runtime error 005 at 0006:0000.");
}

// A part-way failure of a write in place is the write's run-time error; the undo copy holds the
// file whole.
TEST(BankFileWrite, AHardLinkedFileStoppedPartWayLeavesTheBakWhole) {
  WriteRig b;
  ASSERT_EQ(::link(b.dir.PathOf("RX11.DAT").c_str(), b.dir.PathOf("OTHER").c_str()), 0);
  b.Open();
  b.files.write = {.error = ENOSPC, .after = 10, .partial = 4096};
  const ProgramExit e = ExitOf([&] { b.Write(7, Filled(7)); });
  EXPECT_EQ(std::string(e.what()), "Runtime error 101 at 0004:0007.");
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), b.before);
  EXPECT_EQ(b.dir.ReadFile("OTHER"), b.File());
}

// The new file's bytes are on the disk before its name is, and its name before the write is
// done with; it is locked before it has the name, so that the lock holds across the write.
TEST(BankFileWrite, TheNewFileIsLockedAndFlushedBeforeItTakesThePlaceAndTheFolderAfter) {
  WriteRig b;
  b.Open();
  b.files.calls.clear();
  b.Write(2, Filled(1));
  const size_t create = b.Index("create RX11.DAT.rx11-XXXXXX",
                                b.Index("rename RX11.DAT.bak.rx11-XXXXXX RX11.DAT.bak"));
  const size_t lock = b.Index("lock", create);
  const size_t sync = b.Index("sync", create);
  const size_t exchange = b.Index("exchange RX11.DAT.rx11-XXXXXX RX11.DAT", create);
  const size_t sync_dir = b.Index("sync-dir .", exchange);
  EXPECT_EQ(lock, create + 1);
  EXPECT_LT(sync, exchange);
  EXPECT_LT(exchange, sync_dir);
  // The old version's name goes once the folder is flushed.
  b.Index("remove RX11.DAT.rx11-XXXXXX", sync_dir);
}

TEST(BankFileWrite, ReadsAndLaterWritesSeeTheNewFile) {
  WriteRig b;
  b.Open();
  b.Write(1, Filled(0x11));
  BankRecord back = Filled(0);
  ReadBank(b.rig.pc, b.file, 1, back);
  const BankRecord written = Filled(0x11);
  EXPECT_EQ(std::memcmp(&back, &written, sizeof back), 0);
  b.Write(8, Filled(0x88));
  CloseBankFile(b.rig.pc, b.file);
  EXPECT_EQ(b.File(), With(With(b.before, 1, Filled(0x11)), 8, Filled(0x88)));
}

TEST(BankFileWrite, WhereNamesCannotBeExchangedTheNewFileIsRenamedIntoPlace) {
  WriteRig b;
  b.files.exchange = {.error = EINVAL};
  b.Open();
  b.Write(0, Filled(7));
  EXPECT_EQ(b.File(), With(b.before, 0, Filled(7)));
  EXPECT_NE(b.Index("rename RX11.DAT.rx11-XXXXXX RX11.DAT"), b.files.calls.size());
  EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak"}));
}

// What killed runs left under the program's own names goes; the user's files stay, whatever
// they are called, and so does what a running writer holds.
TEST(BankFileWrite, LeftoversOfKilledRunsGoAndEveryOtherFileStays) {
  WriteRig b;
  const std::vector<uint8_t> mine = {'n', 'o', 't', 'e', 's'};
  for (const char* name :
       {"RX11.DAT.tmp", "RX11.DAT.bak.tmp", "RX11.DAT.rx11-abc", "RX11.DAT.rx11-abc-12",
        "RX11.DAT.rx11-ab_d12", "RX11.DAT.rx11-HELD12", "X.DAT.rx11-Ab12Cd",
        "RX11.DAT.rx11-ABCDEFG"}) {
    b.dir.WriteFile(name, mine);
  }
  std::filesystem::create_directory(b.dir.PathOf("RX11.DAT.rx11-Folder"));
  std::filesystem::create_symlink("RX11.DAT.tmp", b.dir.PathOf("RX11.DAT.rx11-Link12"));
  b.dir.WriteFile("RX11.DAT.rx11-Ab12Cd", std::vector<uint8_t>(5000, 0xEE));
  b.dir.WriteFile("RX11.DAT.bak.rx11-Zz99Yy", std::vector<uint8_t>(10, 0xEE));
  PosixFileSystem writer(b.dir.path());
  int held = -1;
  ASSERT_EQ(writer.OpenExisting("RX11.DAT.rx11-HELD12", held), 0);
  ASSERT_EQ(writer.LockExclusive(held), 0);
  b.Open();
  b.Write(3, Filled(3));
  EXPECT_EQ(b.File(), With(b.before, 3, Filled(3)));
  EXPECT_EQ(
      b.dir.Names(),
      (Names{"RX11.DAT", "RX11.DAT.bak", "RX11.DAT.bak.tmp", "RX11.DAT.rx11-ABCDEFG", "RX11.DAT.rx11-Folder", "RX11.DAT.rx11-HELD12",
             "RX11.DAT.rx11-Link12", "RX11.DAT.rx11-ab_d12",
             "RX11.DAT.rx11-abc", "RX11.DAT.rx11-abc-12", "RX11.DAT.tmp", "X.DAT.rx11-Ab12Cd"}));
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.tmp"), mine);
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak.tmp"), mine);
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.rx11-ABCDEFG"), mine);
}

TEST(BankFileWrite, ThePermissionBitsStay) {
  for (mode_t mode : {0600, 0640, 0604, 0666}) {
    SCOPED_TRACE("mode " + std::to_string(mode >> 6) + std::to_string((mode >> 3) & 7) +
                 std::to_string(mode & 7));
    WriteRig b;
    ASSERT_EQ(::chmod(b.dir.PathOf("RX11.DAT").c_str(), mode), 0);
    b.Open();
    b.Write(5, Filled(5));
    struct stat st {};
    ASSERT_EQ(::stat(b.dir.PathOf("RX11.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

// A group-shared bank file stays the group's after a member's write.
TEST(BankFileWrite, TheOwnerAndGroupStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  WriteRig b;
  ASSERT_EQ(::chown(b.dir.PathOf("RX11.DAT").c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(b.dir.PathOf("RX11.DAT").c_str(), 02664), 0);
  b.Open();
  b.Write(5, Filled(5));
  struct stat st {};
  ASSERT_EQ(::stat(b.dir.PathOf("RX11.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(st.st_mode & 07777, 02664u);
  EXPECT_TRUE(b.rig.pc.bank_file.notices.empty());
}

// Where the user may not give the file away the group is kept if it can be, and one line
// says what could not be kept.
TEST(BankFileWrite, AnOwnerThatCannotBeKeptIsSaidOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  struct Case {
    int refusals;  // of SetOwner, the whole owner first, then the group alone
    gid_t group;   // the new file's
  };
  for (const Case& c : {Case{1, 5678}, Case{-1, 0}}) {
    SCOPED_TRACE(c.refusals);
    WriteRig b;
    ASSERT_EQ(::chown(b.dir.PathOf("RX11.DAT").c_str(), 1234, 5678), 0);
    b.files.set_owner = {.error = EPERM, .times = c.refusals};
    b.Open();
    b.Write(5, Filled(5));
    // Given back between two saves, so that the second cannot keep it either.
    ASSERT_EQ(::chown(b.dir.PathOf("RX11.DAT").c_str(), 1234, 5678), 0);
    b.files.set_owner = {.error = EPERM, .times = c.refusals};
    b.Write(6, Filled(6));
    struct stat st {};
    ASSERT_EQ(::stat(b.dir.PathOf("RX11.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(b.File(), With(With(b.before, 5, Filled(5)), 6, Filled(6)));
    const std::string now = "user 0, group " + std::to_string(c.group);
    EXPECT_EQ(b.rig.pc.bank_file.notices,
              Names{"rx11: could not keep the owner and group of RX11.DAT (user 1234, group "
                    "5678): it now has " +
                    now});
  }
}

// A bank file that is a symbolic link stays one: the file it names is replaced, in that
// file's folder.
TEST(BankFileWrite, ASymbolicLinkStaysAndTheFileItNamesIsReplaced) {
  struct Case {
    const char* name;
    std::function<void(const testing::TempDir&)> link;
    const char* file;  // the real file, in the temporary directory
  };
  const Case cases[] = {
      {"relative link into a folder",
       [](const testing::TempDir& d) {
         std::filesystem::create_symlink("banks/real.dat", d.PathOf("RX11.DAT"));
       },
       "banks/real.dat"},
      {"absolute link",
       [](const testing::TempDir& d) {
         std::filesystem::create_symlink(d.PathOf("banks/real.dat"), d.PathOf("RX11.DAT"));
       },
       "banks/real.dat"},
      {"a link to a link, relative from its own folder",
       [](const testing::TempDir& d) {
         std::filesystem::create_directory(d.PathOf("more"));
         std::filesystem::create_symlink("../banks/real.dat", d.PathOf("more/hop"));
         std::filesystem::create_symlink("more/hop", d.PathOf("RX11.DAT"));
       },
       "banks/real.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::BankRig b({});
    std::filesystem::create_directory(b.dir.PathOf("banks"));
    b.dir.WriteFile(c.file, testing::PatternedRecords(10));
    c.link(b.dir);
    OpenBankFile(b.rig.pc, b.file);
    WriteBank(b.rig.pc, b.file, 6, Filled(6));
    CloseBankFile(b.rig.pc, b.file);
    EXPECT_TRUE(std::filesystem::is_symlink(b.dir.PathOf("RX11.DAT")));
    EXPECT_EQ(b.dir.ReadFile(c.file), With(testing::PatternedRecords(10), 6, Filled(6)));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(b.dir.PathOf("banks")), {}), 1);
    EXPECT_FALSE(b.dir.Exists("RX11.DAT.rx11-XXXXXX"));
  }
}

// Every failure of a write leaves the bank file byte for byte as it was, removes the new
// version, and ends the program with the write's run-time error at the bank.
TEST(BankFileWrite, AFailedWriteLeavesTheFileAsItWasWithItsRuntimeError) {
  using testing::Fault;
  using Faulty = testing::FaultyFileSystem;
  struct Case {
    const char* name;
    std::function<void(Faulty&)> fault;
    const char* message;
  };
  const Case cases[] = {
      {"a short write without an error",
       [](Faulty& f) { f.write = {.after = 2, .partial = 3000, .shortened = true}; },
       "Runtime error 101 at 0004:0007."},
      {"a write interrupted part-way",
       [](Faulty& f) { f.write = {.error = EINTR, .after = 1, .partial = 2000}; },
       "Runtime error 162 at 0004:0007."},
      {"a disk that is full part-way",
       [](Faulty& f) { f.write = {.error = ENOSPC, .after = 7, .partial = 4096}; },
       "Runtime error 101 at 0004:0007."},
      {"an I/O error that persists, in every write and flush after it",
       [](Faulty& f) {
         f.write = {.error = EIO, .after = 3, .times = -1, .partial = 4096};
         f.sync = {.error = EIO, .times = -1};
         f.sync_dir = {.error = EIO, .times = -1};
       },
       "Runtime error 160 at 0004:0007."},
      {"the flush of the new file", [](Faulty& f) { f.sync = {.error = EIO}; },
       "Runtime error 160 at 0004:0007."},
      {"reading the old file", [](Faulty& f) { f.read = {.error = EIO, .after = 4}; },
       "Runtime error 161 at 0004:0007."},
      {"the new file cannot be created", [](Faulty& f) { f.create = {.error = EACCES}; },
       "Runtime error 005 at 0004:0007."},
      {"a read-only file system", [](Faulty& f) { f.create = {.error = EROFS}; },
       "Runtime error 150 at 0004:0007."},
      {"its permission bits cannot be set", [](Faulty& f) { f.set_permissions = {.error = EPERM}; },
       "Runtime error 005 at 0004:0007."},
      {"the exchange of the names", [](Faulty& f) { f.exchange = {.error = EIO}; },
       "Runtime error 160 at 0004:0007."},
      {"the rename where names cannot be exchanged",
       [](Faulty& f) {
         f.exchange = {.error = EINVAL};
         f.rename = {.error = EIO};
       },
       "Runtime error 160 at 0004:0007."},
      {"the flush of the folder", [](Faulty& f) { f.sync_dir = {.error = EIO}; },
       "Runtime error 160 at 0004:0007."},
      {"a loop of symbolic links", [](Faulty& f) { f.resolve = {.error = ELOOP}; },
       "Runtime error 003 at 0004:0007."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRig b;
    b.rig.pc.bank_file.backed_up = true;  // a later write of the run: no .bak to make
    b.Open();
    c.fault(b.files);
    const ProgramExit e = ExitOf([&] { b.Write(7, Filled(0xEE)); });
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_EQ(b.File(), b.before);
    EXPECT_EQ(b.dir.Names(), Names{"RX11.DAT"});
  }
}

TEST(BankFileBackup, TheRunsFirstWriteKeepsTheFileAsItWasBeforeWritingAnything) {
  WriteRig b;
  b.dir.WriteFile("RX11.DAT.bak", {1, 2, 3});  // an older run's
  b.Open();
  b.Write(4, Filled(4));
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), b.before);
  EXPECT_EQ(b.File(), With(b.before, 4, Filled(4)));
  EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak"}));
  const size_t backup = b.Index("rename RX11.DAT.bak.rx11-XXXXXX RX11.DAT.bak");
  const size_t flushed = b.Index("sync-dir .", backup);
  EXPECT_LT(flushed, b.Index("create RX11.DAT.rx11-XXXXXX"));
}

// Once a run: `cp RX11.DAT.bak RX11.DAT` undoes all it wrote, also after leaving the dump menu
// and coming back. The next run keeps the file as that run found it.
TEST(BankFileBackup, ItIsMadeOncePerRun) {
  WriteRig b;
  b.Open();
  b.Write(1, Filled(1));
  b.Write(2, Filled(2));
  CloseBankFile(b.rig.pc, b.file);
  b.Open();
  b.Write(3, Filled(3));
  CloseBankFile(b.rig.pc, b.file);
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), b.before);
  const std::vector<uint8_t> after_first_run = b.File();

  PosixFileSystem files(b.dir.path());
  testing::Rig next(&files);
  BankFile file;
  OpenBankFile(next.pc, file);
  WriteBank(next.pc, file, 5, Filled(5));
  CloseBankFile(next.pc, file);
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), after_first_run);
}

// Where the file cannot have a second name (another file system, or one without links), the
// copy is a file of its own, flushed before it takes the name, with the same permission bits.
TEST(BankFileBackup, WhereLinksAreNotPossibleItIsAFlushedCopy) {
  for (int error : {EXDEV, EPERM}) {
    SCOPED_TRACE(OsErrorText(error));
    WriteRig b;
    ASSERT_EQ(::chmod(b.dir.PathOf("RX11.DAT").c_str(), 0640), 0);
    b.files.link = {.error = error};
    b.Open();
    b.Write(0, Filled(0));
    EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), b.before);
    struct stat st {};
    ASSERT_EQ(::stat(b.dir.PathOf("RX11.DAT.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const size_t create = b.Index("create RX11.DAT.bak.rx11-XXXXXX");
    const size_t sync = b.Index("sync", create);
    EXPECT_LT(sync, b.Index("rename RX11.DAT.bak.rx11-XXXXXX RX11.DAT.bak", create));
    EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak"}));
  }
}

TEST(BankFileBackup, OfASymbolicLinkItHoldsTheFileTheLinkNames) {
  testing::BankRig b({});
  std::filesystem::create_directory(b.dir.PathOf("banks"));
  b.dir.WriteFile("banks/real.dat", testing::PatternedRecords(10));
  std::filesystem::create_symlink("banks/real.dat", b.dir.PathOf("RX11.DAT"));
  OpenBankFile(b.rig.pc, b.file);
  WriteBank(b.rig.pc, b.file, 9, Filled(9));
  EXPECT_FALSE(std::filesystem::is_symlink(b.dir.PathOf("RX11.DAT.bak")));
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), testing::PatternedRecords(10));
}

// A copy that cannot be made ends the run before anything is written, with the write's error,
// and the older copy stays whole.
TEST(BankFileBackup, AFailureEndsTheRunWithTheWritesErrorAndTheFileUntouched) {
  using Faulty = testing::FaultyFileSystem;
  struct Case {
    const char* name;
    std::function<void(Faulty&)> fault;
    const char* message;
  };
  const Case cases[] = {
      {"a read-only folder",
       [](Faulty& f) {
         f.link = {.error = EACCES};
         f.create = {.error = EACCES};
       },
       "Runtime error 005 at 0004:0002."},
      {"a full disk in the copy",
       [](Faulty& f) {
         f.link = {.error = EXDEV};
         f.write = {.error = ENOSPC, .after = 3, .partial = 100};
       },
       "Runtime error 101 at 0004:0002."},
      {"a short write in the copy",
       [](Faulty& f) {
         f.link = {.error = EPERM};
         f.write = {.partial = 10, .shortened = true};
       },
       "Runtime error 101 at 0004:0002."},
      {"the copy's flush",
       [](Faulty& f) {
         f.link = {.error = EPERM};
         f.sync = {.error = EIO};
       },
       "Runtime error 160 at 0004:0002."},
      {"the rename of the link", [](Faulty& f) { f.rename = {.error = EIO}; },
       "Runtime error 160 at 0004:0002."},
      {"the folder's flush", [](Faulty& f) { f.sync_dir = {.error = EIO}; },
       "Runtime error 160 at 0004:0002."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRig b;
    b.dir.WriteFile("RX11.DAT.bak", {1, 2, 3});
    b.Open();
    c.fault(b.files);
    const ProgramExit e = ExitOf([&] { b.Write(2, Filled(0xEE)); });
    EXPECT_EQ(e.status(), std::stoi(std::string(c.message).substr(14, 3)));
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_EQ(b.File(), b.before);
    EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak"}));
    EXPECT_EQ(std::count(b.files.calls.begin(), b.files.calls.end(), "create RX11.DAT.rx11-XXXXXX"),
              0);
    // A flush that failed may leave either; neither is ever a part.
    const std::vector<uint8_t> kept = b.dir.ReadFile("RX11.DAT.bak");
    EXPECT_TRUE(kept == std::vector<uint8_t>({1, 2, 3}) || kept == b.before);
  }
}

// The undo copy is a name beside the bank file's: whatever stands there is replaced, never
// followed, so that a planted link cannot make the copy overwrite the file it names.
TEST(BankFileBackup, ASymbolicLinkAtItsNameIsReplacedNotFollowed) {
  for (int link_error : {0, EXDEV}) {
    SCOPED_TRACE(link_error == 0 ? "a link" : "a copy");
    WriteRig b;
    const std::vector<uint8_t> notes = {'n', 'o', 't', 'e', 's'};
    b.dir.WriteFile("notes.txt", notes);
    std::filesystem::create_symlink("notes.txt", b.dir.PathOf("RX11.DAT.bak"));
    b.files.link = {.error = link_error};
    b.Open();
    b.Write(1, Filled(1));
    EXPECT_EQ(b.dir.ReadFile("notes.txt"), notes);
    EXPECT_FALSE(std::filesystem::is_symlink(b.dir.PathOf("RX11.DAT.bak")));
    EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), b.before);
    EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak", "notes.txt"}));
  }
}

// A .bak that is the file already (a run killed once it had made it) is the copy as it should
// be; a rename of one of its names onto the other would do nothing and leave its link behind.
TEST(BankFileBackup, ABakThatIsTheFileAlreadyStaysAndNothingIsLeftBehind) {
  WriteRig b;
  ASSERT_EQ(::link(b.dir.PathOf("RX11.DAT").c_str(), b.dir.PathOf("RX11.DAT.bak").c_str()), 0);
  const ino_t old = InodeOf(b.dir.PathOf("RX11.DAT"));
  b.Open();
  b.Write(2, Filled(2));
  EXPECT_EQ(InodeOf(b.dir.PathOf("RX11.DAT.bak")), old);
  EXPECT_NE(InodeOf(b.dir.PathOf("RX11.DAT")), old);
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), b.before);
  EXPECT_EQ(b.File(), With(b.before, 2, Filled(2)));
  EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak"}));
}

TEST(BankFileBackup, AFolderAtItsNameEndsTheRunWithErrorFiveAndStays) {
  WriteRig b;
  std::filesystem::create_directory(b.dir.PathOf("RX11.DAT.bak"));
  b.Open();
  const ProgramExit e = ExitOf([&] { b.Write(2, Filled(2)); });
  EXPECT_EQ(std::string(e.what()), "Runtime error 005 at 0004:0002.");
  EXPECT_EQ(b.File(), b.before);
  EXPECT_TRUE(std::filesystem::is_directory(b.dir.PathOf("RX11.DAT.bak")));
  EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak"}));
}

TEST(BankFileOpen, AMissingFileIsErrorTwoWithAHintOfInit) {
  testing::BankRig b({});
  const ProgramExit e = ExitOf([&] { OpenBankFile(b.rig.pc, b.file); });
  EXPECT_EQ(std::string(e.what()), "Runtime error 002 at 0001:0000.");
  EXPECT_EQ(e.hint(), "rx11: there is no RX11.DAT in this directory; rx11 --init creates one");
  EXPECT_EQ(b.dir.Names(), Names{});
}

TEST(BankFileOpen, OtherFailuresHaveNoHint) {
  WriteRig b;
  b.files.open = {.error = EACCES};
  EXPECT_EQ(ExitOf([&] { b.Open(); }).hint(), "");
}

// The lock is on the file itself: nothing is made beside it to hold one, and what stands beside
// it (a stale lock file of an older version) is left alone.
TEST(BankFileLock, NoFileIsMadeToHoldTheLock) {
  WriteRig b;
  b.dir.WriteFile("RX11.DAT.lock", {});
  b.Open();
  CloseBankFile(b.rig.pc, b.file);
  EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.lock"}));
  std::filesystem::remove(b.dir.PathOf("RX11.DAT.lock"));
  b.Open();
  b.Write(0, Filled(0));
  CloseBankFile(b.rig.pc, b.file);
  EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak"}));
}

// The lock holds across the replacement of the bank file, which a lock on the file itself
// would not.
TEST(BankFileLock, ASecondInstanceIsRefusedAfterTheFirstHasWritten) {
  WriteRig first;
  first.Open();
  first.Write(1, Filled(1));
  PosixFileSystem other_files(first.dir.path());
  testing::Rig other(&other_files);
  BankFile other_file;
  const ProgramExit e = ExitOf([&] { OpenBankFile(other.pc, other_file); });
  EXPECT_EQ(std::string(e.what()), "Runtime error 005 at 0006:0000.");
  CloseBankFile(first.rig.pc, first.file);
  OpenBankFile(other.pc, other_file);
  CloseBankFile(other.pc, other_file);
}

// No write could succeed in a folder that takes no new names: refused on entry, as a lock that
// cannot be taken.
TEST(BankFileLock, AFolderWhereTheFileCannotBeReplacedIsRefusedAtTheLock) {
  struct Case {
    int error;
    const char* message;
  };
  for (const Case& c : {Case{EACCES, "Runtime error 005 at 0006:0000."},
                        Case{EROFS, "Runtime error 150 at 0006:0000."}}) {
    SCOPED_TRACE(c.message);
    WriteRig b;
    b.files.can_change = {.error = c.error};
    const ProgramExit e = ExitOf([&] { b.Open(); });
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_EQ(b.File(), b.before);
    // The file is let go: another instance may take it.
    PosixFileSystem other(b.dir.path());
    int handle = -1;
    ASSERT_EQ(other.OpenExisting("RX11.DAT", handle), 0);
    EXPECT_EQ(other.LockExclusive(handle), 0);
  }
}

// A bank file the user may not write is refused at its open, before any lock file is made.
TEST(BankFileLock, AFileThatCannotBeOpenedForWritingIsRefusedAtTheOpen) {
  WriteRig b;
  b.files.open = {.error = EACCES};
  const ProgramExit e = ExitOf([&] { b.Open(); });
  EXPECT_EQ(std::string(e.what()), "Runtime error 005 at 0001:0000.");
  EXPECT_EQ(b.dir.Names(), Names{"RX11.DAT"});
}

// Two names for one file are one bank file: whichever name an instance opens it by, a second
// one is refused, before and after the first has written.
TEST(BankFileLock, EveryNameOfTheFileSharesTheLock) {
  testing::BankRig b({});
  b.dir.WriteFile("real.dat", testing::PatternedRecords(10));
  std::filesystem::create_symlink("real.dat", b.dir.PathOf("RX11.DAT"));
  OpenBankFile(b.rig.pc, b.file);
  PosixFileSystem other_files(b.dir.path());
  testing::Rig other(&other_files);
  other.pc.bank_file.name = "real.dat";
  BankFile other_file;
  EXPECT_EQ(std::string(ExitOf([&] { OpenBankFile(other.pc, other_file); }).what()),
            "Runtime error 005 at 0006:0000.");
  WriteBank(b.rig.pc, b.file, 3, Filled(3));
  EXPECT_EQ(std::string(ExitOf([&] { OpenBankFile(other.pc, other_file); }).what()),
            "Runtime error 005 at 0006:0000.");
  CloseBankFile(b.rig.pc, b.file);
  OpenBankFile(other.pc, other_file);
  CloseBankFile(other.pc, other_file);
}

// A program that takes no lock put another file under the name while the menus held it: the
// save writes the bank it changed into that file, never the other banks of the one it opened.
TEST(BankFileLock, ASaveCopiesTheFileUnderTheNameNotAStaleOne) {
  WriteRig b;
  b.Open();
  const std::vector<uint8_t> theirs = testing::DescribedBanks();
  b.dir.WriteFile("theirs", theirs);
  std::filesystem::rename(b.dir.PathOf("theirs"), b.dir.PathOf("RX11.DAT"));
  b.Write(2, Filled(2));
  EXPECT_EQ(b.File(), With(theirs, 2, Filled(2)));
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), theirs);
  PosixFileSystem other(b.dir.path());
  int handle = -1;
  ASSERT_EQ(other.OpenExisting("RX11.DAT", handle), 0);
  EXPECT_EQ(other.LockExclusive(handle), EWOULDBLOCK);
}

// The run's undo copy was made of the file it opened; a file put under the name later gets one
// of its own before the first write into it, so that the .bak is always the version a write
// replaced.
TEST(BankFileLock, AFileMovedInAfterTheFirstSaveGetsAnUndoCopyOfItsOwn) {
  WriteRig b;
  b.Open();
  b.Write(1, Filled(1));
  const std::vector<uint8_t> theirs = testing::DescribedBanks();
  b.dir.WriteFile("theirs", theirs);
  std::filesystem::rename(b.dir.PathOf("theirs"), b.dir.PathOf("RX11.DAT"));
  b.Write(2, Filled(2));
  EXPECT_EQ(b.File(), With(theirs, 2, Filled(2)));
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), theirs);
  b.Write(3, Filled(3));
  EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), theirs);
}

// Where the lock on a file moved in is held by another instance, the save is refused at the
// lock and nothing is written.
TEST(BankFileLock, AFileMovedInThatAnotherInstanceHoldsIsRefusedAtTheLock) {
  WriteRig b;
  b.Open();
  const std::vector<uint8_t> theirs = testing::DescribedBanks();
  b.dir.WriteFile("theirs", theirs);
  PosixFileSystem other(b.dir.path());
  int held = -1;
  ASSERT_EQ(other.OpenExisting("theirs", held), 0);
  ASSERT_EQ(other.LockExclusive(held), 0);
  std::filesystem::rename(b.dir.PathOf("theirs"), b.dir.PathOf("RX11.DAT"));
  const ProgramExit e = ExitOf([&] { b.Write(2, Filled(2)); });
  EXPECT_EQ(std::string(e.what()), "Runtime error 005 at 0006:0002.");
  EXPECT_EQ(b.File(), theirs);
  EXPECT_EQ(b.dir.Names(), Names{"RX11.DAT"});
  other.Close(held);
}

}  // namespace
}  // namespace rx11
