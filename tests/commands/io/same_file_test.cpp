/*
 * Checks SameFile against a real temporary folder holding a plain file, a hard link, a symbolic
 * link and a dangling link. Each pair of names from the table is asked about in both orders, so
 * the answer must not depend on which name comes first.
 */
#include "commands/io/same_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using testing::TempDir;

TEST(SameFile, NamesOfOneFileWhetherItExistsOrIsStillToBeMade) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.WriteFile("RX11.DAT", {1});
  // Holds the same single byte as RX11.DAT, so an answer based on equal contents would wrongly
  // call the two the same.
  dir.WriteFile("OTHER.DAT", {1});
  ASSERT_EQ(::mkdir(dir.PathOf("sub").c_str(), 0755), 0);
  ASSERT_EQ(::link(dir.PathOf("RX11.DAT").c_str(), dir.PathOf("sub/hard").c_str()), 0);
  // The target is resolved from the link's own folder, sub, so ../RX11.DAT leads back to the file
  // above.
  ASSERT_EQ(::symlink("../RX11.DAT", dir.PathOf("sub/soft").c_str()), 0);
  ASSERT_EQ(::symlink("new.log", dir.PathOf("pointer").c_str()), 0);  // dangling
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"RX11.DAT", "RX11.DAT", true},        {"RX11.DAT", "./RX11.DAT", true},
      {"RX11.DAT", "sub/../RX11.DAT", true}, {"RX11.DAT", "sub/hard", true},
      {"RX11.DAT", "sub/soft", true},        {"RX11.DAT", "OTHER.DAT", false},
      {"new.log", "./new.log", true},  // both still to be made, in one folder
      {"new.log", "pointer", true},    // the name a dangling link would make
      {"new.log", "sub/new.log", false},     {"new.log", "other.log", false},
      {"RX11.DAT", "RX11.DAT.bak", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    EXPECT_EQ(SameFile(files, c.a, c.b), c.same);
    EXPECT_EQ(SameFile(files, c.b, c.a), c.same);
  }
}

}  // namespace
}  // namespace rx11
