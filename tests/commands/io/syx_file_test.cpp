// .syx files read whole and written whole, against the fault-injecting file system.

#include "commands/io/syx_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "support/exit_of.h"
#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using testing::ExitOf;
using testing::FaultyFileSystem;
using Names = std::vector<std::string>;

const std::vector<uint8_t> kBytes = {0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7};
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

// One temporary folder with a real file system on it, a fault-injecting one around that, and a
// stream collecting notices. Tests set faults on files, write through Write, then look at the
// folder through dir, which bypasses the faults.
struct SyxRig {
  // Replacing is the default, as if --force were given; tests of a name that must be free pass
  // false.
  void Write(const std::string& name, bool replace = true) {
    WriteSyxFile(files, name, kBytes, replace, "RX11.DAT", notices);
  }
  mode_t ModeOf(const std::string& name) const {
    // stat follows symbolic links, so this gives the mode of the file a link leads to.
    struct stat st {};
    EXPECT_EQ(::stat(dir.PathOf(name).c_str(), &st), 0);
    // Keeps the permission, set-ID and sticky bits and drops the file type, so the result compares
    // directly with a mode such as 0640.
    return st.st_mode & 07777;
  }

  // The order of these members matters: they are built from top to bottom, real needs the path of
  // dir, and files refers to real. Destruction runs the other way, so the folder goes last.
  testing::TempDir dir;
  PosixFileSystem real{dir.path()};
  FaultyFileSystem files{real};
  std::ostringstream notices;
};

// Restores the umask when it goes.
struct Umask {
  // umask sets the new mask and returns the old one in a single call, which is the only portable
  // way to learn it. The mask belongs to the whole process, so it would leak into later tests if
  // it were not put back.
  explicit Umask(mode_t mask) : was(::umask(mask)) {}
  ~Umask() { ::umask(was); }
  mode_t was;
};

TEST(WriteSyxFile, ANewFileGetsTheBitsTheUmaskLeaves) {
  // The expected modes are 0666 without the masked bits: 022 gives 0644, 027 gives 0640, 077 gives
  // 0600 and 0 gives 0666.
  for (mode_t mask : {022, 027, 077, 0}) {
    SCOPED_TRACE(mask);
    SyxRig r;
    {
      // The mask holds for the write alone. The block ends before the checks, so they run under
      // the usual mask.
      const Umask umask(mask);
      r.Write("new.syx", false);
    }
    EXPECT_EQ(r.dir.ReadFile("new.syx"), kBytes);
    EXPECT_EQ(r.ModeOf("new.syx"), 0666 & ~mask);
    // The file must be alone in the folder: a temporary file left behind by the write would show
    // up here.
    EXPECT_EQ(r.dir.Names(), Names{"new.syx"});
  }
}

TEST(WriteSyxFile, AReplacedFileKeepsItsBits) {
  // 0664 is the telling case: under a common umask of 022 a newly created file cannot have the
  // group write bit, so the old mode has to be set on purpose.
  for (mode_t mode : {0600, 0640, 0664}) {
    SCOPED_TRACE(mode);
    SyxRig r;
    r.dir.WriteFile("old.syx", kOld);
    // chmod is not subject to the umask, so the old file has exactly this mode before it is
    // replaced.
    ASSERT_EQ(::chmod(r.dir.PathOf("old.syx").c_str(), mode), 0);
    r.Write("old.syx");
    EXPECT_EQ(r.dir.ReadFile("old.syx"), kBytes);
    EXPECT_EQ(r.ModeOf("old.syx"), mode);
    EXPECT_EQ(r.notices.str(), "");
  }
}

TEST(WriteSyxFile, AReplacedFileKeepsItsOwnerAndGroupOrSaysItCannot) {
  // Only a privileged process can give a file to another user, so without root neither the setup
  // nor the permitted case could work.
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  for (bool permitted : {true, false}) {
    SCOPED_TRACE(permitted);
    SyxRig r;
    r.dir.WriteFile("old.syx", kOld);
    ASSERT_EQ(::chown(r.dir.PathOf("old.syx").c_str(), 1234, 5678), 0);
    // Makes the change of owner fail even for root. The write must still succeed, and the loss is
    // reported in notices instead of ending the run.
    if (!permitted) r.files.set_owner = {.error = EPERM, .times = -1};
    r.Write("old.syx");
    struct stat st {};
    ASSERT_EQ(::stat(r.dir.PathOf("old.syx").c_str(), &st), 0);
    // When the owner cannot be kept, the file belongs to the user running the test, which is root,
    // hence 0.
    EXPECT_EQ(st.st_uid, permitted ? 1234u : 0u);
    EXPECT_EQ(st.st_gid, permitted ? 5678u : 0u);
    EXPECT_EQ(r.notices.str(), permitted ? ""
                                         : "rx11: could not keep the owner and group of old.syx "
                                           "(user 1234, group 5678): it now has user 0, group 0\n");
  }
}

TEST(WriteSyxFile, ASymbolicLinkStaysAndTheFileItNamesIsReplaced) {
  SyxRig r;
  std::filesystem::create_directory(r.dir.PathOf("kept"));
  r.dir.WriteFile("kept/real.syx", kOld);
  // The target is relative to the folder of the link. It lies in another folder, so the test can
  // tell the file's folder from the link's.
  std::filesystem::create_symlink("kept/real.syx", r.dir.PathOf("song.syx"));
  r.Write("song.syx");
  EXPECT_TRUE(std::filesystem::is_symlink(r.dir.PathOf("song.syx")));
  EXPECT_EQ(r.dir.ReadFile("kept/real.syx"), kBytes);
  // Counts the entries in the target's folder: one means the file was replaced and no temporary
  // file stayed beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(r.dir.PathOf("kept")), {}), 1);
}

// A symbolic link that leads nowhere still stands at the name: a user's link is never written
// through without --force.
TEST(WriteSyxFile, ADanglingSymbolicLinkCountsAsAnExistingName) {
  SyxRig r;
  std::filesystem::create_symlink("nowhere/gone.syx", r.dir.PathOf("song.syx"));
  // Replacing is off. A check that followed the link would find no file and take the name as free,
  // so the link itself has to count.
  const ProgramExit e = ExitOf([&] { r.Write("song.syx", false); });
  EXPECT_EQ(e.status(), exit_status::kCannotCreate);
  EXPECT_EQ(std::string(e.what()), "rx11: song.syx exists; --force replaces it");
  EXPECT_TRUE(std::filesystem::is_symlink(r.dir.PathOf("song.syx")));
  EXPECT_EQ(r.dir.Names(), Names{"song.syx"});
}

// A failure ends the program with the name as it was, and nothing left beside it.
TEST(WriteSyxFile, AFailedWriteLeavesTheNameAsItWas) {
  // Each case sets one point of failure and gives the exit status and message it must lead to.
  // Creating the file can end in two ways: EACCES gives 73, a file that cannot be created, while
  // ENOSPC gives 74, an input or output error. The short write sets no error code, yet is reported
  // as a full disk.
  struct Case {
    const char* name;
    std::function<void(FaultyFileSystem&)> fault;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"a folder that takes no file", [](FaultyFileSystem& f) { f.create = {.error = EACCES}; }, 73,
       "rx11: cannot create x.syx: Permission denied"},
      {"no room for the name", [](FaultyFileSystem& f) { f.create = {.error = ENOSPC}; }, 74,
       "rx11: cannot create x.syx: No space left on device"},
      {"a full disk part-way",
       [](FaultyFileSystem& f) { f.write = {.error = ENOSPC, .partial = 3}; }, 74,
       "rx11: cannot write x.syx: No space left on device"},
      {"the file-size limit", [](FaultyFileSystem& f) { f.write = {.error = EFBIG}; }, 74,
       "rx11: cannot write x.syx: File too large"},
      {"a short write", [](FaultyFileSystem& f) { f.write = {.partial = 2, .shortened = true}; },
       74, "rx11: cannot write x.syx: No space left on device"},
      {"the flush", [](FaultyFileSystem& f) { f.sync = {.error = EIO}; }, 74,
       "rx11: cannot write x.syx: Input/output error"},
      {"the rename",
       [](FaultyFileSystem& f) {
         // Both ways of putting the new file in place must fail here, or the write could still
         // succeed. The message carries the EIO text of the rename, not the EINVAL of the
         // exchange.
         f.exchange = {.error = EINVAL};
         f.rename = {.error = EIO};
       },
       74, "rx11: cannot write x.syx: Input/output error"},
  };
  // Each failure is tried with the name free and with the name taken, since cleaning up must leave
  // an empty folder in one case and the old file in the other.
  for (bool existing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (existing ? ", over a file" : ""));
      SyxRig r;
      if (existing) r.dir.WriteFile("x.syx", kOld);
      // The fault is set after the old file is made, so it affects only the write under test.
      c.fault(r.files);
      const ProgramExit e = ExitOf([&] { r.Write("x.syx"); });
      EXPECT_EQ(e.status(), c.status);
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(r.dir.Names(), existing ? Names{"x.syx"} : Names{});
      if (existing) {
        // The old contents must be whole, which rules out writing into the existing file directly.
        EXPECT_EQ(r.dir.ReadFile("x.syx"), kOld);
      }
    }
  }
}

// Only a file is ever replaced: a folder, a FIFO or a device keeps its name.
TEST(WriteSyxFile, WhatIsNotAFileIsRefusedAndStays) {
  struct Case {
    const char* name;
    std::function<void(const testing::TempDir&)> make;
    const char* message;
  };
  const Case cases[] = {
      {"a folder",
       [](const testing::TempDir& d) { std::filesystem::create_directory(d.PathOf("out")); },
       "rx11: cannot write out: out is a directory"},
      {"a link to a folder",
       [](const testing::TempDir& d) {
         std::filesystem::create_directory(d.PathOf("folder"));
         std::filesystem::create_symlink("folder", d.PathOf("out"));
       },
       "rx11: cannot write out: out is a directory"},
      {"a FIFO",
       [](const testing::TempDir& d) { ASSERT_EQ(::mkfifo(d.PathOf("out").c_str(), 0600), 0); },
       "rx11: cannot write out: out is not a regular file; - writes to standard output"},
      {"a device",
       [](const testing::TempDir& d) {
         std::filesystem::create_symlink("/dev/null", d.PathOf("out"));
       },
       "rx11: cannot write out: out is not a regular file; - writes to standard output"},
  };
  // With --force or without it: the name is taken, but no --force would replace it.
  for (bool replace : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (replace ? ", with --force" : ""));
      SyxRig r;
      c.make(r.dir);
      const Names before = r.dir.Names();
      // symlink_status does not follow links, so for the link cases the type is "symlink". If the
      // link were replaced by a regular file, the names would stay equal but this type would
      // change.
      const auto kind = std::filesystem::symlink_status(r.dir.PathOf("out")).type();
      const ProgramExit e = ExitOf([&] { r.Write("out", replace); });
      EXPECT_EQ(e.status(), 73);
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(r.dir.Names(), before);
      EXPECT_EQ(std::filesystem::symlink_status(r.dir.PathOf("out")).type(), kind);
    }
  }
  // One case points a link at the real /dev/null. Run as root, a replacement through the link
  // could turn the device into a plain file, which this would show.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(ReadSyxFile, ReadsTheFileWholeOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::function<void(SyxRig&)> setup;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"missing", [](SyxRig&) {}, 66, "rx11: there is no x.syx"},
      {"a folder", [](SyxRig& r) { std::filesystem::create_directory(r.dir.PathOf("x.syx")); }, 66,
       "rx11: cannot read x.syx: Is a directory"},
      {"a read error",
       [](SyxRig& r) {
         r.dir.WriteFile("x.syx", kBytes);
         // The file exists with good contents, so only the injected read error can cause the
         // failure.
         r.files.read = {.error = EIO};
       },
       74, "rx11: cannot read x.syx: Input/output error"},
      {"larger than any sysex file of an RX11",
       [](SyxRig& r) {
         r.dir.WriteFile("x.syx", {});
         // Grows the file to 16,777,217 bytes, one more than the limit of 16,777,216, without
         // writing any data. It is the smallest size that must be refused.
         std::filesystem::resize_file(r.dir.PathOf("x.syx"), 16 * 1024 * 1024 + 1);
       },
       65, "rx11: x.syx is larger than any sysex file of an RX11 (more than 16 MiB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyxRig r;
    c.setup(r);
    const ProgramExit e = ExitOf([&] { ReadSyxFile(r.files, "x.syx"); });
    EXPECT_EQ(e.status(), c.status);
    EXPECT_EQ(std::string(e.what()), c.message);
  }
  SyxRig r;
  // 204,800 bytes, far below the limit but large enough that a reader working in blocks has to
  // join several of them.
  std::vector<uint8_t> big(200 * 1024);
  // The pattern repeats only after 256 bytes, because 31 is odd. Index 9, for example, holds 279 -
  // 256 = 23. Bytes out of place inside a block show up, and the comparison of sizes catches a
  // lost or doubled block.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31);
  r.dir.WriteFile("big.syx", big);
  EXPECT_EQ(ReadSyxFile(r.files, "big.syx"), big);
}

}  // namespace
}  // namespace rx11
