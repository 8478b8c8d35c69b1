// The bank file under a command's lock: its refusals, and writes that leave it as it was when
// they fail.

#include "commands/bank/bank_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "support/bank_rig.h"
#include "support/exit_of.h"

namespace rx11 {
namespace {

using testing::ExitOf;
using testing::FaultyFileSystem;
using testing::Filled;
using Names = std::vector<std::string>;

struct StoreRig {
  explicit StoreRig(const std::vector<uint8_t>& file = testing::PatternedRecords(10)) {
    if (!file.empty()) dir.WriteFile("RX11.DAT", file);
  }
  // The message the store ended the program with, "" when it did not.
  ProgramExit Open(const std::string& name, BankStore::Access access) {
    return ExitOf([&] { BankStore store(files, name, access, notices); });
  }

  testing::TempDir dir;
  PosixFileSystem real{dir.path()};
  FaultyFileSystem files{real};
  std::ostringstream notices;
};

// A refused open names the file and the cause, and makes nothing: no lock file, no copy.
TEST(BankStore, AFileThatCannotBeOpenedIsRefusedAndNothingIsMade) {
  struct Case {
    const char* name;
    std::function<void(StoreRig&)> setup;
    std::string file;
    BankStore::Access access;
    int status;
    const char* message;
  };
  const auto none = [](StoreRig&) {};
  const auto read = BankStore::Access::kRead;
  const auto write = BankStore::Access::kWrite;
  const Case cases[] = {
      {"missing", none, "none.dat", read, 66,
       "rx11: there is no none.dat; rx11 --init --file none.dat creates one"},
      {"missing, to write", none, "none.dat", write, 66,
       "rx11: there is no none.dat; rx11 --init --file none.dat creates one"},
      {"a folder", none, ".", read, 66, "rx11: cannot read .: Is a directory"},
      {"the root folder", none, "/", write, 66, "rx11: cannot read /: Is a directory"},
      {"a FIFO, which must not keep the open waiting",
       [](StoreRig& r) { ASSERT_EQ(::mkfifo(r.dir.PathOf("fifo").c_str(), 0600), 0); }, "fifo",
       read, 66, "rx11: cannot read fifo: fifo is not a regular file"},
      {"not writable", [](StoreRig& r) { r.files.open = {.error = EACCES}; }, "RX11.DAT", write, 73,
       "rx11: cannot write RX11.DAT: Permission denied"},
      {"a read-only file system", [](StoreRig& r) { r.files.open = {.error = EROFS}; }, "RX11.DAT",
       write, 73, "rx11: cannot write RX11.DAT: Read-only file system"},
      {"not readable", [](StoreRig& r) { r.files.open = {.error = EACCES}; }, "RX11.DAT", read, 66,
       "rx11: cannot read RX11.DAT: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreRig r;
    c.setup(r);
    const Names before = r.dir.Names();
    const ProgramExit e = r.Open(c.file, c.access);
    EXPECT_EQ(e.status(), c.status);
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_EQ(r.dir.Names(), before);
  }
}

TEST(BankStore, AReadingIsWholeAndWritesNothing) {
  StoreRig r;
  {
    BankStore store(r.files, "RX11.DAT", BankStore::Access::kRead, r.notices);
    const std::vector<uint8_t> file = testing::PatternedRecords(10);
    EXPECT_EQ(std::memcmp(&store.Bank(7), file.data() + 7 * kBankRecordSize, kBankRecordSize), 0);
  }
  EXPECT_EQ(r.dir.Names(), Names{"RX11.DAT"});
}

// A command that needs one bank reads that one: its record, once, from where it lies.
TEST(BankStore, ReadsABankWhenItIsFirstAskedFor) {
  StoreRig r;
  BankStore store(r.files, "RX11.DAT", BankStore::Access::kRead, r.notices);
  const auto reads = [&] {
    return std::count_if(r.files.calls.begin(), r.files.calls.end(),
                         [](const std::string& call) { return call.starts_with("read"); });
  };
  EXPECT_EQ(reads(), 0);
  const std::vector<uint8_t> file = testing::PatternedRecords(10);
  EXPECT_EQ(std::memcmp(&store.Bank(7), file.data() + 7 * kBankRecordSize, kBankRecordSize), 0);
  EXPECT_EQ(std::memcmp(&store.Bank(7), file.data() + 7 * kBankRecordSize, kBankRecordSize), 0);
  EXPECT_EQ(reads(), 1);
  EXPECT_EQ(r.files.calls.end()[-2], "seek 59206");
}

// A failed write says what failed and why, names what stood in the way, and leaves the file
// byte for byte as it was.
TEST(BankStore, AFailedWriteSaysItsCauseAndLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    std::function<void(StoreRig&)> setup;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"a full disk", [](StoreRig& r) { r.files.write = {.error = ENOSPC, .after = 2}; }, 74,
       "rx11: cannot write RX11.DAT: the disk is full; RX11.DAT is as it was"},
      {"the file-size limit", [](StoreRig& r) { r.files.write = {.error = EFBIG, .partial = 100}; },
       74, "rx11: cannot write RX11.DAT: the disk is full; RX11.DAT is as it was"},
      {"an I/O error", [](StoreRig& r) { r.files.write = {.error = EIO}; }, 74,
       "rx11: cannot write RX11.DAT: a write error; RX11.DAT is as it was"},
      {"a read-only file system", [](StoreRig& r) { r.files.create = {.error = EROFS}; }, 73,
       "rx11: cannot write RX11.DAT: the file system is read-only; RX11.DAT is as it was"},
      {"no copy can be made",
       [](StoreRig& r) {
         r.files.link = {.error = EXDEV};
         r.files.create = {.error = EACCES};
       },
       73, "rx11: cannot make RX11.DAT.bak: permission denied; RX11.DAT is as it was"},
      {"a folder at the copy's name",
       [](StoreRig& r) { std::filesystem::create_directory(r.dir.PathOf("RX11.DAT.bak")); }, 73,
       "rx11: cannot make RX11.DAT.bak: RX11.DAT.bak is a directory; RX11.DAT is as it was"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreRig r;
    c.setup(r);
    const Names before = r.dir.Names();
    BankStore store(r.files, "RX11.DAT", BankStore::Access::kWrite, r.notices);
    const ProgramExit e = ExitOf([&] { store.Write(4, Filled(4)); });
    EXPECT_EQ(e.status(), c.status);
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_EQ(r.dir.ReadFile("RX11.DAT"), testing::PatternedRecords(10));
    const Names after = r.dir.Names();
    EXPECT_TRUE(after == before || after == Names({"RX11.DAT", "RX11.DAT.bak"}));
  }
}

// A file cut short after the store looked at its size ends inside the bank that is read, as a
// file too short at the open does; the bytes that are missing are never taken for zeros.
TEST(BankStore, AFileCutShortAfterItsSizeWasCheckedEndsInsideTheBankRead) {
  StoreRig r;
  BankStore store(r.files, "RX11.DAT", BankStore::Access::kRead, r.notices);
  ASSERT_EQ(::truncate(r.dir.PathOf("RX11.DAT").c_str(), 7 * kBankRecordSize + 100), 0);
  const ProgramExit e = ExitOf([&] { store.Bank(7); });
  EXPECT_EQ(e.status(), 65);
  EXPECT_EQ(std::string(e.what()),
            "rx11: RX11.DAT is not a bank file: it ends inside bank 7 (10 banks of 8458 bytes are "
            "84580)");
}

// A program that takes no lock put another file under the name after the open: what the command
// reads next and what it writes are of that file, and its .bak is that file as it was.
TEST(BankStore, AFileMovedInIsReadAndWrittenAndKeptInTheBak) {
  StoreRig r;
  BankStore store(r.files, "RX11.DAT", BankStore::Access::kWrite, r.notices);
  const std::vector<uint8_t> ours = testing::PatternedRecords(10);
  EXPECT_EQ(std::memcmp(&store.Bank(4), ours.data() + 4 * kBankRecordSize, kBankRecordSize), 0);
  const std::vector<uint8_t> theirs = testing::DescribedBanks();
  r.dir.WriteFile("theirs", theirs);
  std::filesystem::rename(r.dir.PathOf("theirs"), r.dir.PathOf("RX11.DAT"));
  store.FollowName();
  EXPECT_EQ(std::memcmp(&store.Bank(4), theirs.data() + 4 * kBankRecordSize, kBankRecordSize), 0);
  store.Write(4, Filled(4));
  std::vector<uint8_t> expected = theirs;
  std::fill_n(expected.begin() + 4 * kBankRecordSize, kBankRecordSize, uint8_t{4});
  EXPECT_EQ(r.dir.ReadFile("RX11.DAT"), expected);
  EXPECT_EQ(r.dir.ReadFile("RX11.DAT.bak"), theirs);
  // A write looks at the name again by itself.
  r.dir.WriteFile("theirs", theirs);
  std::filesystem::rename(r.dir.PathOf("theirs"), r.dir.PathOf("RX11.DAT"));
  store.Write(6, Filled(6));
  expected = theirs;
  std::fill_n(expected.begin() + 6 * kBankRecordSize, kBankRecordSize, uint8_t{6});
  EXPECT_EQ(r.dir.ReadFile("RX11.DAT"), expected);
}

TEST(BankStore, AFileMovedInThatIsNoBankFileIsRefusedAndStays) {
  StoreRig r;
  BankStore store(r.files, "RX11.DAT", BankStore::Access::kWrite, r.notices);
  const std::vector<uint8_t> theirs(3 * kBankRecordSize + 5, 0x42);
  r.dir.WriteFile("theirs", theirs);
  std::filesystem::rename(r.dir.PathOf("theirs"), r.dir.PathOf("RX11.DAT"));
  const ProgramExit e = ExitOf([&] { store.Write(1, Filled(1)); });
  EXPECT_EQ(e.status(), 65);
  EXPECT_EQ(std::string(e.what()),
            "rx11: RX11.DAT is not a bank file: it ends inside bank 3 (10 banks of 8458 bytes are "
            "84580)");
  EXPECT_EQ(r.dir.ReadFile("RX11.DAT"), theirs);
  EXPECT_EQ(r.dir.Names(), Names{"RX11.DAT"});
}

// A hard-linked file is written in place: both names see it. Stopped part-way, the message says
// where the file is whole.
TEST(BankStore, AHardLinkedFileIsWrittenInPlace) {
  StoreRig r;
  ASSERT_EQ(::link(r.dir.PathOf("RX11.DAT").c_str(), r.dir.PathOf("OTHER").c_str()), 0);
  {
    BankStore store(r.files, "RX11.DAT", BankStore::Access::kWrite, r.notices);
    store.Write(4, Filled(4));
    EXPECT_EQ(store.links(), 2u);
  }
  std::vector<uint8_t> expected = testing::PatternedRecords(10);
  std::fill_n(expected.begin() + 4 * kBankRecordSize, kBankRecordSize, uint8_t{4});
  EXPECT_EQ(r.dir.ReadFile("OTHER"), expected);
  EXPECT_EQ(r.dir.ReadFile("RX11.DAT"), expected);

  StoreRig failing;
  ASSERT_EQ(::link(failing.dir.PathOf("RX11.DAT").c_str(), failing.dir.PathOf("OTHER").c_str()),
            0);
  BankStore store(failing.files, "RX11.DAT", BankStore::Access::kWrite, failing.notices);
  failing.files.write = {.error = ENOSPC, .after = 10, .partial = 100};
  const ProgramExit e = ExitOf([&] { store.Write(4, Filled(4)); });
  EXPECT_EQ(e.status(), 74);
  EXPECT_EQ(std::string(e.what()),
            "rx11: cannot write RX11.DAT: the disk is full; RX11.DAT.bak holds it as it was");
  EXPECT_EQ(failing.dir.ReadFile("RX11.DAT.bak"), testing::PatternedRecords(10));
}

TEST(BankStore, AWriteThatCannotKeepTheOwnerSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  StoreRig r;
  ASSERT_EQ(::chown(r.dir.PathOf("RX11.DAT").c_str(), 1234, 5678), 0);
  r.files.set_owner = {.error = EPERM, .times = -1};
  r.files.link = {.error = EXDEV};  // the copy is a file of its own, with an owner of its own
  {
    BankStore store(r.files, "RX11.DAT", BankStore::Access::kWrite, r.notices);
    store.Write(4, Filled(4));
  }
  EXPECT_EQ(r.notices.str(),
            "rx11: could not keep the owner and group of RX11.DAT.bak (user 1234, group 5678): "
            "it now has user 0, group 0\n"
            "rx11: could not keep the owner and group of RX11.DAT (user 1234, group 5678): it "
            "now has user 0, group 0\n");
}

}  // namespace
}  // namespace rx11
