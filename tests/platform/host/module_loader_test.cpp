/*
 * Checks where modules are looked for, given a program's path, and the exact message left when a
 * module cannot be found there.
 */
#include "platform/host/module_loader.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace rx11 {
namespace {

std::string ThisProgram() {
  char path[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length; -1 on
  // failure gives an empty string.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

// The installed folder is found from the program's folder and comes first; a build's modules
// lie beside its program.
TEST(ModulePlaces, TheInstalledFolderFromTheProgramsFolderThenTheProgramsFolder) {
  struct Case {
    std::string program;
    std::string folder;
  };
  // A program path without a slash counts as lying in the current folder, ".".
  const Case cases[] = {
      {"/usr/bin/rx11", "/usr/bin"},
      {"/home/me/rx11/build/rx11", "/home/me/rx11/build"},
      {"rx11", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::vector<std::string> places = ModulePlaces(c.program, "rx11-curses.so");
    ASSERT_EQ(places.size(), 2u);
    // Only both ends are fixed: for /usr/bin/rx11 the path starts with "/usr/bin/" and ends with
    // "/rx11/rx11-curses.so", whatever lies between.
    EXPECT_TRUE(places[0].starts_with(c.folder + "/")) << places[0];
    EXPECT_TRUE(places[0].ends_with("/rx11/rx11-curses.so")) << places[0];
    EXPECT_EQ(places[1], c.folder + "/rx11-curses.so");
  }
}

TEST(LoadModuleEntry, AMissingModuleIsNamedWhereTheInstalledOneWouldBe) {
  const ModuleFile module{"rx11-no-such-module.so", "the tests", "rx11-tests"};
  std::string failure;
  EXPECT_EQ(LoadModuleEntry(module, "rx11_test_module_1", failure), nullptr);
  EXPECT_EQ(failure, "rx11's module for the tests is missing (" +
                         ModulePlaces(ThisProgram(), module.file).front() +
                         ": No such file or directory)");
}

}  // namespace
}  // namespace rx11
