// One bank written: a file with one name replaced whole, one with more names written in place
// after its undo copy.

#include "rx11/bank_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rx11/bank_lock.h"
#include "support/bank_rig.h"
#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using testing::Fault;
using testing::FaultyFileSystem;
using testing::Filled;
using Names = std::vector<std::string>;

std::vector<uint8_t> With(std::vector<uint8_t> file, uint8_t bank, const BankRecord& rec) {
  std::memcpy(file.data() + bank * kBankRecordSize, static_cast<const void*>(&rec), sizeof rec);
  return file;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// RX11.DAT of ten patterned records, held locked as a writer holds it, with the names the test
// gives it beside.
struct WriteRig {
  explicit WriteRig(const std::vector<std::string>& links = {}) {
    dir.WriteFile("RX11.DAT", before);
    for (const std::string& name : links) {
      EXPECT_EQ(::link(dir.PathOf("RX11.DAT").c_str(), dir.PathOf(name).c_str()), 0);
    }
    FileOp failed = FileOp::kOpen;
    EXPECT_EQ(OpenLocked(files, "RX11.DAT", LockMode::kExclusive, handle, failed), 0);
    files.calls.clear();
  }
  ~WriteRig() { files.Close(handle); }
  BankWriteResult Write(uint8_t bank, const BankRecord& rec) {
    BankWriteResult result;
    WriteBankRecord(files, "RX11.DAT", handle, bank, rec, backed_up, result);
    return result;
  }
  size_t Index(std::string_view call, size_t from = 0) const {
    for (size_t i = from; i < files.calls.size(); ++i) {
      if (files.calls[i] == call) return i;
    }
    ADD_FAILURE() << "no call " << call;
    return files.calls.size();
  }
  size_t Count(std::string_view call) const {
    return static_cast<size_t>(std::count(files.calls.begin(), files.calls.end(), call));
  }

  const std::vector<uint8_t> before = testing::PatternedRecords(10);
  testing::TempDir dir;
  PosixFileSystem real{dir.path()};
  FaultyFileSystem files{real};
  int handle = -1;
  bool backed_up = false;
};

TEST(BankWrite, AFileWithOneNameIsReplacedAndItsBakIsTheOldFileItself) {
  WriteRig w;
  const ino_t old = InodeOf(w.dir.PathOf("RX11.DAT"));
  const BankWriteResult r = w.Write(4, Filled(4));
  EXPECT_EQ(r.number, 0);
  EXPECT_EQ(r.links, 1u);
  EXPECT_EQ(w.dir.ReadFile("RX11.DAT"), With(w.before, 4, Filled(4)));
  EXPECT_NE(InodeOf(w.dir.PathOf("RX11.DAT")), old);
  EXPECT_EQ(InodeOf(w.dir.PathOf("RX11.DAT.bak")), old);
  EXPECT_TRUE(w.backed_up);
}

// Every name keeps seeing one file: the one the lock is on.
TEST(BankWrite, AFileWithMoreNamesIsWrittenInPlaceAndEveryNameSeesIt) {
  WriteRig w({"OTHER", "far"});
  const ino_t file = InodeOf(w.dir.PathOf("RX11.DAT"));
  const BankWriteResult r = w.Write(4, Filled(4));
  EXPECT_EQ(r.number, 0);
  EXPECT_EQ(r.links, 3u);
  for (const char* name : {"RX11.DAT", "OTHER", "far"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(w.dir.ReadFile(name), With(w.before, 4, Filled(4)));
    EXPECT_EQ(InodeOf(w.dir.PathOf(name)), file);
  }
  EXPECT_EQ(w.dir.ReadFile("RX11.DAT.bak"), w.before);
  EXPECT_NE(InodeOf(w.dir.PathOf("RX11.DAT.bak")), file);
  EXPECT_EQ(w.dir.Names(), (Names{"OTHER", "RX11.DAT", "RX11.DAT.bak", "far"}));
  EXPECT_EQ(w.Count("create RX11.DAT.rx11-XXXXXX"), 0u);
  // A later write goes in place too, and the copy stays the file as the first found it.
  w.files.calls.clear();
  EXPECT_EQ(w.Write(7, Filled(7)).number, 0);
  EXPECT_EQ(w.dir.ReadFile("OTHER"), With(With(w.before, 4, Filled(4)), 7, Filled(7)));
  EXPECT_EQ(w.dir.ReadFile("RX11.DAT.bak"), w.before);
  EXPECT_EQ(w.Count("create RX11.DAT.bak.rx11-XXXXXX"), 0u);
}

// The copy is on the disk, under its name, before the first byte of the record is written, and
// the record is flushed before the write is done.
TEST(BankWrite, InPlaceTheCopyIsFlushedBeforeTheRecordIsWrittenAtItsOffset) {
  WriteRig w({"OTHER"});
  w.Write(4, Filled(4));
  const size_t create = w.Index("create RX11.DAT.bak.rx11-XXXXXX");
  const size_t copy_sync = w.Index("sync", create);
  const size_t named = w.Index("rename RX11.DAT.bak.rx11-XXXXXX RX11.DAT.bak", copy_sync);
  const size_t dir_sync = w.Index("sync-dir .", named);
  const size_t seek = w.Index("seek 33832", dir_sync);
  const size_t write = w.Index("write 8458", seek);
  EXPECT_EQ(write, seek + 1);
  w.Index("sync", write);
}

// Whatever stops the record's write part-way, the undo copy is whole; the copy's own failure
// writes nothing.
TEST(BankWrite, InPlaceAFailurePartWayLeavesTheBakWhole) {
  enum Where { kCopy, kSeek, kRecord };
  struct Case {
    const char* name;
    std::function<void(FaultyFileSystem&)> fault;
    int number;
    Where where;
  };
  // The copy takes ten writes of a record and one flush.
  const Case cases[] = {
      {"a disk that is full part-way",
       [](FaultyFileSystem& f) { f.write = {.error = ENOSPC, .after = 10, .partial = 3000}; }, 101,
       kRecord},
      {"a short write",
       [](FaultyFileSystem& f) { f.write = {.after = 10, .partial = 10, .shortened = true}; }, 101,
       kRecord},
      {"an I/O error in the record's flush",
       [](FaultyFileSystem& f) { f.sync = {.error = EIO, .after = 1}; }, 160, kRecord},
      {"the seek", [](FaultyFileSystem& f) { f.seek = {.error = EINVAL, .after = 1}; }, 162, kSeek},
      {"the copy's flush", [](FaultyFileSystem& f) { f.sync = {.error = EIO}; }, 160, kCopy},
      {"the copy's write", [](FaultyFileSystem& f) { f.write = {.error = ENOSPC, .after = 2}; },
       101, kCopy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRig w({"OTHER"});
    c.fault(w.files);
    const BankWriteResult r = w.Write(4, Filled(4));
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(r.part_written, c.where == kRecord);
    EXPECT_EQ(r.at_backup, c.where == kCopy);
    EXPECT_EQ(InodeOf(w.dir.PathOf("OTHER")), InodeOf(w.dir.PathOf("RX11.DAT")));
    if (c.where == kRecord) {
      EXPECT_EQ(w.dir.ReadFile("RX11.DAT.bak"), w.before);
      EXPECT_NE(w.dir.ReadFile("RX11.DAT"), w.before);
    } else {
      EXPECT_EQ(w.dir.ReadFile("RX11.DAT"), w.before);
    }
  }
}

// A bank file that a moved-in file left shorter than the bank is not extended with zeros.
TEST(BankWrite, InPlaceAFileThatEndsBeforeTheBankIsNotWritten) {
  WriteRig w({"OTHER"});
  ASSERT_EQ(::truncate(w.dir.PathOf("RX11.DAT").c_str(), 3 * kBankRecordSize + 100), 0);
  const std::vector<uint8_t> cut = w.dir.ReadFile("RX11.DAT");
  const BankWriteResult r = w.Write(3, Filled(3));
  EXPECT_EQ(r.number, 100);
  EXPECT_FALSE(r.part_written);
  EXPECT_EQ(w.dir.ReadFile("RX11.DAT"), cut);
  EXPECT_EQ(w.Count("seek 25374"), 0u);
}

// A .bak that is the file itself is a killed run's undo copy, not a name to keep: the file is
// replaced as one with one name is. Where the file has a name of the user's beside it, the copy
// becomes a copy of its own.
TEST(BankWrite, ABakThatIsTheFileItselfIsNoNameToKeep) {
  {
    WriteRig w({"RX11.DAT.bak"});
    const ino_t old = InodeOf(w.dir.PathOf("RX11.DAT"));
    const BankWriteResult r = w.Write(2, Filled(2));
    EXPECT_EQ(r.links, 1u);
    EXPECT_NE(InodeOf(w.dir.PathOf("RX11.DAT")), old);
    EXPECT_EQ(w.dir.ReadFile("RX11.DAT.bak"), w.before);
  }
  {
    WriteRig w({"RX11.DAT.bak", "OTHER"});
    const BankWriteResult r = w.Write(2, Filled(2));
    EXPECT_EQ(r.links, 2u);
    EXPECT_EQ(w.dir.ReadFile("OTHER"), With(w.before, 2, Filled(2)));
    EXPECT_EQ(w.dir.ReadFile("RX11.DAT.bak"), w.before);
    EXPECT_NE(InodeOf(w.dir.PathOf("RX11.DAT.bak")), InodeOf(w.dir.PathOf("RX11.DAT")));
  }
}

}  // namespace
}  // namespace rx11
