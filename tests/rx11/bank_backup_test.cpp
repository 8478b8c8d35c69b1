// The undo copy: always of the file the caller holds, in the form the write needs.

#include "rx11/bank_backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bank_rig.h"
#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using Names = std::vector<std::string>;

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

struct BackupRig {
  BackupRig() {
    dir.WriteFile("RX11.DAT", held_bytes);
    EXPECT_EQ(files.OpenExisting("RX11.DAT", handle), 0);
  }
  ~BackupRig() { files.Close(handle); }
  int Keep(BackupForm form) {
    std::string notice;
    return KeepBackup(files, "RX11.DAT", handle, form, notice);
  }

  const std::vector<uint8_t> held_bytes = testing::PatternedRecords(10);
  testing::TempDir dir;
  PosixFileSystem real{dir.path()};
  testing::FaultyFileSystem files{real};
  int handle = -1;
};

// Something put another file under the name after the caller opened its own: the copy is of
// the file the caller holds, which its write replaces, never of the one the name gives now.
TEST(BankBackup, IsOfTheHeldFileWhenTheNameLeadsToAnotherByTheTimeItIsMade) {
  for (int link_error : {0, EXDEV}) {
    SCOPED_TRACE(link_error == 0 ? "links" : "no links");
    BackupRig b;
    const std::vector<uint8_t> theirs = testing::DescribedBanks();
    b.dir.WriteFile("theirs", theirs);
    std::filesystem::rename(b.dir.PathOf("theirs"), b.dir.PathOf("RX11.DAT"));
    b.files.link = {.error = link_error};
    EXPECT_EQ(b.Keep(BackupForm::kLinkOrCopy), 0);
    EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), b.held_bytes);
    EXPECT_EQ(b.dir.ReadFile("RX11.DAT"), theirs);
    EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak"}));
  }
}

TEST(BankBackup, WhereTheNameStillLeadsToTheHeldFileItIsASecondNameOfIt) {
  BackupRig b;
  EXPECT_EQ(b.Keep(BackupForm::kLinkOrCopy), 0);
  EXPECT_EQ(InodeOf(b.dir.PathOf("RX11.DAT.bak")), InodeOf(b.dir.PathOf("RX11.DAT")));
}

// For a file written in place a second name would see the write: a copy of its own, also where
// the .bak is a name of the file already.
TEST(BankBackup, AsACopyItIsAFileOfItsOwn) {
  for (bool linked_before : {false, true}) {
    SCOPED_TRACE(linked_before ? "a .bak that is the file" : "no .bak");
    BackupRig b;
    if (linked_before) {
      std::filesystem::create_hard_link(b.dir.PathOf("RX11.DAT"), b.dir.PathOf("RX11.DAT.bak"));
    }
    EXPECT_EQ(b.Keep(BackupForm::kCopy), 0);
    EXPECT_EQ(b.dir.ReadFile("RX11.DAT.bak"), b.held_bytes);
    EXPECT_NE(InodeOf(b.dir.PathOf("RX11.DAT.bak")), InodeOf(b.dir.PathOf("RX11.DAT")));
    EXPECT_EQ(b.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak"}));
  }
}

}  // namespace
}  // namespace rx11
