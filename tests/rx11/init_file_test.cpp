/*
 * Checks how InitBankFile creates a new bank file, with its exit status, its messages and what it
 * leaves in the folder. Each test works in a temporary folder through PosixFileSystem; where a
 * failure or the order of calls matters, FaultyFileSystem wraps that and injects errors or records
 * calls. The common rule is all or nothing: status 0 with a complete file, or status 73 with one
 * line of error text and no leftovers of its own.
 */
#include "rx11/init_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using testing::FaultyFileSystem;
using testing::TempDir;

TEST(InitBankFile, CreatesTenEmptyBanksOfZeroBytes) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  std::ostringstream out, err;
  EXPECT_EQ(InitBankFile(files, "RX11.DAT", out, err), 0);
  // Ten banks of 8458 bytes each. Comparing the entire content checks both the length and that no
  // byte differs from zero.
  EXPECT_EQ(dir.ReadFile("RX11.DAT"), std::vector<uint8_t>(84580, 0));
  EXPECT_EQ(out.str(), "rx11: created RX11.DAT with ten empty banks\n");
  EXPECT_EQ(err.str(), "");
}

TEST(InitBankFile, RefusesAnExistingFileAndLeavesItAlone) {
  TempDir dir;
  // Short, nonzero content, so that truncating, overwriting or appending would all show in the
  // comparison below.
  const std::vector<uint8_t> existing = {1, 2, 3};
  dir.WriteFile("RX11.DAT", existing);
  PosixFileSystem files(dir.path());
  std::ostringstream out, err;
  EXPECT_EQ(InitBankFile(files, "RX11.DAT", out, err), 73);
  EXPECT_EQ(dir.ReadFile("RX11.DAT"), existing);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "rx11: cannot create RX11.DAT: File exists\n");
}

TEST(InitBankFile, RefusesADirectoryThatCannotBeWrittenTo) {
  TempDir dir;
  PosixFileSystem real(dir.path());
  FaultyFileSystem files(real);
  // Only the error is named; the other members of the fault keep their defaults.
  files.create = {.error = EACCES};
  std::ostringstream out, err;
  EXPECT_EQ(InitBankFile(files, "RX11.DAT", out, err), 73);
  EXPECT_EQ(err.str(), "rx11: cannot create RX11.DAT: Permission denied\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

// A file of fewer than ten banks is no bank file; it must not stay behind.
TEST(InitBankFile, RemovesAFileItCouldNotFinish) {
  struct Case {
    const char* name;
    testing::Fault write, sync, sync_dir;
    const char* message;
  };
  // An empty {} injects no fault at that step. In the first case three banks are written before
  // the error comes, so a partly filled file exists and has to be cleaned up.
  const Case cases[] = {
      {"disk full in the fourth bank",
       {.error = ENOSPC, .after = 3, .partial = 100},
       {},
       {},
       "rx11: cannot write RX11.DAT: No space left on device\n"},
      {"flush fails", {}, {.error = EIO}, {}, "rx11: cannot write RX11.DAT: Input/output error\n"},
      // The name is made by then: it must go again.
      {"the folder's flush after the link fails",
       {},
       {},
       {.error = EIO},
       "rx11: cannot write RX11.DAT: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PosixFileSystem real(dir.path());
    FaultyFileSystem files(real);
    files.write = c.write;
    files.sync = c.sync;
    files.sync_dir = c.sync_dir;
    std::ostringstream out, err;
    EXPECT_EQ(InitBankFile(files, "RX11.DAT", out, err), 73);
    EXPECT_EQ(err.str(), c.message);
    EXPECT_EQ(out.str(), "");
    // Neither the temporary name nor RX11.DAT may be left, whichever step failed.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  }
}

// The file appears whole under its name or not at all: written under a name of its own, then
// linked, which never takes a name that something has meanwhile.
TEST(InitBankFile, TheFileTakesItsNameOnlyWhenWhole) {
  TempDir dir;
  PosixFileSystem real(dir.path());
  FaultyFileSystem files(real);
  std::ostringstream out, err;
  EXPECT_EQ(InitBankFile(files, "RX11.DAT", out, err), 0);
  // Gives the position of the first matching call, or the number of calls when there is none, so a
  // missing call on the left of a comparison fails it.
  const auto at = [&](const std::string& call) {
    return std::find(files.calls.begin(), files.calls.end(), call) - files.calls.begin();
  };
  // The order matters if the machine stops midway: the data are flushed before the final name
  // exists, and the folder is flushed last so that it covers both the new link and the removal of
  // the temporary name.
  EXPECT_LT(at("create RX11.DAT.rx11-XXXXXX"), at("sync"));
  EXPECT_LT(at("sync"), at("link RX11.DAT.rx11-XXXXXX RX11.DAT"));
  EXPECT_LT(at("link RX11.DAT.rx11-XXXXXX RX11.DAT"), at("remove RX11.DAT.rx11-XXXXXX"));
  EXPECT_LT(at("remove RX11.DAT.rx11-XXXXXX"), at("sync-dir ."));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"RX11.DAT"});
}

// A new file as the user's programs make one: rw-rw-rw- less what the umask takes away.
TEST(InitBankFile, MakesTheFileReadableAndWritableByAllLessTheUmask) {
  // The expected modes are 0644, 0640, 0666 and 0400. The last mask takes write permission even
  // from the owner, and creating the file must succeed all the same.
  for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}, mode_t{0277}}) {
    // The trace shows the mask in decimal: 022 appears as 18 and 0277 as 191.
    SCOPED_TRACE(std::to_string(mask));
    TempDir dir;
    PosixFileSystem files(dir.path());
    std::ostringstream out, err;
    // The umask belongs to the whole process. It is set after the temporary folder is made, so the
    // folder stays writable, and put back right after the call, before an assertion can leave the
    // test.
    const mode_t was = ::umask(mask);
    const int status = InitBankFile(files, "RX11.DAT", out, err);
    ::umask(was);
    EXPECT_EQ(status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(dir.PathOf("RX11.DAT").c_str(), &st), 0);
    // 07777 drops the file type from st_mode but keeps the set-id and sticky bits, so a stray one
    // would fail too.
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  }
}

TEST(InitBankFile, RefusesANameThatSomethingHasAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::function<void(TempDir&, FaultyFileSystem&)> setup;
    std::vector<std::string> left;
  };
  // A check that follows the dangling link would find nothing there, yet the name is taken. In the
  // last case the link call only reports EEXIST and no real file is made, so the folder must end
  // up empty: the temporary file has to be gone.
  const Case cases[] = {
      {"a dangling symbolic link",
       [](TempDir& d, FaultyFileSystem&) {
         std::filesystem::create_symlink("none", d.PathOf("RX11.DAT"));
       },
       {"RX11.DAT"}},
      {"a folder",
       [](TempDir& d, FaultyFileSystem&) {
         std::filesystem::create_directory(d.PathOf("RX11.DAT"));
       },
       {"RX11.DAT"}},
      {"a file made while the banks were written",
       [](TempDir&, FaultyFileSystem& f) { f.link = {.error = EEXIST}; },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PosixFileSystem real(dir.path());
    FaultyFileSystem files(real);
    // Runs after the wrapper exists, because a case may either prepare the folder or arm a fault.
    c.setup(dir, files);
    std::ostringstream out, err;
    EXPECT_EQ(InitBankFile(files, "RX11.DAT", out, err), 73);
    EXPECT_EQ(err.str(), "rx11: cannot create RX11.DAT: File exists\n");
    EXPECT_EQ(dir.Names(), c.left);
  }
}

}  // namespace
}  // namespace rx11
