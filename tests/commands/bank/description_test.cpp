#include "commands/bank/description.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using testing::TempDir;

TEST(KeepDescription, KeepsWhatFitsAndSaysWhenItCannot) {
  struct Case {
    std::string given;
    std::string kept;  // code page 437
    bool whole;
  };
  const std::string full(25, 'x');
  const Case cases[] = {
      {"Funk 1", "Funk 1", true},
      {full.substr(0, 24) + "Z", full.substr(0, 24) + "Z", true},  // the last character stays
      {full + "Z", full, false},
      {"Caf\xC3\xA9", "Caf\x82", true},                  // é is in the code page
      {"Cafe\xE2\x80\x93Groove", "Cafe?Groove", false},  // an en dash is not
      {"Kit \xF0\x9F\xA5\x81", "Kit ?", false},          // nor a drum
      {"one\ttwo", "one?two", false},                    // nor a control character
      {"What? Why?", "What? Why?", true},                // a '?' given is no change
      {"bad \xFF byte", "bad ? byte", false},            // nor is UTF-8 that is broken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const KeptDescription kept = KeepDescription(c.given);
    EXPECT_EQ(kept.cp437, c.kept);
    EXPECT_EQ(kept.whole, c.whole);
  }
}

TEST(KeepDescription, TheLineShowsWhatWasKeptAsTheTerminalShowsIt) {
  EXPECT_EQ(KeptAsLine("Caf\x82-Groove ?"), "the description is kept as 'Caf\xC3\xA9-Groove ?'");
}

TEST(DescriptionOfFileName, IsTheNameOfARegularFileAloneWithoutItsExtension) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.WriteFile("song.syx", {0xF0, 0xF7});
  dir.WriteFile(".syx", {0xF0, 0xF7});
  dir.WriteFile("two.dots.syx", {0xF0, 0xF7});
  ASSERT_EQ(::mkdir(dir.PathOf("sub").c_str(), 0755), 0);
  dir.WriteFile("sub/kit", {0xF0, 0xF7});
  ASSERT_EQ(::mkfifo(dir.PathOf("fifo.syx").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("song.syx", dir.PathOf("link.syx").c_str()), 0);
  const struct {
    std::string name;
    std::string description;
  } cases[] = {
      {"song.syx", "song"},
      {".syx", ".syx"},  // all extension: else the half would look free
      {"two.dots.syx", "two.dots"},
      {"sub/kit", "kit"},
      {"link.syx", "link"},  // the name the user gave
      {"-", ""},
      {"fifo.syx", ""},
      {"missing.syx", ""},
      {"/dev/stdin", ""},
      {"/dev/fd/0", ""},
      {"/proc/self/fd/0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescriptionOfFileName(files, c.name), c.description);
  }
}

}  // namespace
}  // namespace rx11
