/*
 * Checks the way from a setup file's text to the parameter changes it stands for. The first tests
 * give ParseSetup a string and look at the changes, or at the line and problem of a refusal. The
 * fixture then writes real files into a temporary directory and reads them through a file system
 * that can be told to fail, where a refusal ends in a ProgramExit with a status and one line of
 * text.
 */
#include "commands/control/setup_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/exit_of.h"
#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using testing::ExitOf;
using testing::FaultyFileSystem;
using testing::TempDir;

std::vector<uint8_t> Text(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(ParseSetup, TakesEverySettingInFileOrderAndSkipsCommentsAndBlanks) {
  const SetupContents setup = ParseSetup(
      "# the kit\n"
      "\n"
      "drum BD1 note 36   # the kick\r\n"
      "\t  \t\n"
      "   #only a comment\n"
      "volume\t50\n"
      "drum all level 20\n"
      "metronome 3 accented");  // no line end after the last line
  EXPECT_EQ(setup.problem, "");
  // Counts the lines that hold a setting, not the changes: "drum all" is one setting but sixteen
  // changes, hence 4 here and 19 below.
  EXPECT_EQ(setup.settings, 4u);
  // Stops the test on a wrong size, because the lines below index up to 18.
  ASSERT_EQ(setup.changes.size(), 1u + 1 + 16 + 1);
  EXPECT_EQ(setup.changes[0], (ParameterSetting{0x13, 36}));
  EXPECT_EQ(setup.changes[1], (ParameterSetting{0x73, 50}));
  EXPECT_EQ(setup.changes[2], (ParameterSetting{0x20, 20}));
  EXPECT_EQ(setup.changes[17], (ParameterSetting{0x2F, 20}));
  EXPECT_EQ(setup.changes[18], (ParameterSetting{0x7F, 35}));
}

// An editor may begin a UTF-8 file with a byte order mark; nowhere else is it a blank.
TEST(ParseSetup, TakesAByteOrderMarkBeforeTheFirstLine) {
  const SetupContents setup = ParseSetup("\xEF\xBB\xBFvolume 5\r\nvolume 6\n");
  EXPECT_EQ(setup.problem, "");
  EXPECT_EQ(setup.changes, (std::vector<ParameterSetting>{{0x73, 5}, {0x73, 6}}));
  EXPECT_EQ(ParseSetup("\xEF\xBB\xBF# a comment\nvolum 5\n").line, 2u);
  const SetupContents second = ParseSetup("volume 5\n\xEF\xBB\xBFvolume 6\n");
  EXPECT_EQ(second.line, 2u);
  EXPECT_TRUE(second.changes.empty());
}

TEST(ParseSetup, NamesTheFirstLineThatIsNoSetting) {
  struct Case {
    const char* text;
    size_t line;
    const char* problem;
  };
  const Case cases[] = {
      {"volume 10\n# fine\n\nvolume 99\nvolume 100\n", 4,
       "the total volume is a number from 0 to 63, not 99"},
      {"volume 10\r\nvolum 10\r\n", 2,
       "a setting is drum, volume, instrument, sysex-available or metronome, not volum"},
      // A comment needs its '#': a word after a setting is one too many.
      {"sysex-available the rest\n", 1, "the is one word too many after sysex-available"},
      // A CR inside a line is no blank.
      {"volume 1\rvolume 2\n", 1, "the total volume is a number from 0 to 63, not 1?volume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SetupContents setup = ParseSetup(c.text);
    EXPECT_EQ(setup.line, c.line);
    EXPECT_EQ(setup.problem, c.problem);
    // The good "volume 10" before the bad line is dropped as well, so a text is taken whole or not
    // at all.
    EXPECT_TRUE(setup.changes.empty());
  }
}

class ReadSetupFileTest : public ::testing::Test {
 protected:
  ProgramExit RefusalOf(const std::string& name) {
    return ExitOf([&] { (void)ReadSetupFile(faulty, name); });
  }

  // The order matters: members are built from top to bottom and destroyed from bottom to top, so
  // the directory exists before files takes its path, and files outlives faulty, which is built on
  // it.
  TempDir dir;
  PosixFileSystem files{dir.path()};
  FaultyFileSystem faulty{files};
};

TEST_F(ReadSetupFileTest, ReadsTheWholeFile) {
  std::string text;
  // At 43 characters a line this makes 129,000 bytes, so text lost after a first, shorter read
  // would show as fewer than 48,000 changes.
  for (int i = 0; i < 3000; ++i) text += "drum all note 36   # a line of some length\n";
  dir.WriteFile("kit.setup", Text(text));
  EXPECT_EQ(ReadSetupFile(faulty, "kit.setup").size(), 3000u * 16);
}

TEST_F(ReadSetupFileTest, RefusesWhatCannotBeSent) {
  dir.WriteFile("bad.setup", Text("volume 1\n\ndrum A note 12\ndrum B note 13\n"));
  dir.WriteFile("empty.setup", {});
  dir.WriteFile("comments.setup", Text("# nothing\n\n   # but comments\n"));
  // One byte past the limit and nothing but blanks: the answer must be about the size, not that no
  // setting was found.
  dir.WriteFile("large.setup", std::vector<uint8_t>(1024 * 1024 + 1, ' '));
  dir.WriteFile("odd\x1b.setup", Text("x\n"));
  struct Case {
    const char* name;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"bad.setup", 65, "rx11: bad.setup:3: a drum's note is a number from 36 to 99, not 12"},
      {"empty.setup", 65, "rx11: empty.setup holds no setting"},
      {"comments.setup", 65, "rx11: comments.setup holds no setting"},
      {"large.setup", 65, "rx11: large.setup is larger than any setup file (more than 1 MiB)"},
      {"none.setup", 66, "rx11: there is no none.setup"},
      {"odd\x1b.setup", 65,
       "rx11: odd?.setup:1: a setting is drum, volume, instrument, sysex-available or metronome, "
       "not x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramExit e = RefusalOf(c.name);
    EXPECT_EQ(e.status(), c.status);
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

TEST_F(ReadSetupFileTest, AFileThatCannotBeOpenedIsNoInputAReadErrorAnIoError) {
  dir.WriteFile("kit.setup", Text("volume 1\n"));
  faulty.open = {.error = EACCES};
  ProgramExit e = RefusalOf("kit.setup");
  EXPECT_EQ(e.status(), 66);
  EXPECT_EQ(std::string(e.what()), "rx11: cannot read kit.setup: Permission denied");

  // The file has to open this time, or the text would still be that of the open error. Status 74
  // then tells a failed read from a file that could not be opened.
  faulty.read = {.error = EIO};
  e = RefusalOf("kit.setup");
  EXPECT_EQ(e.status(), 74);
  EXPECT_EQ(std::string(e.what()), "rx11: cannot read kit.setup: Input/output error");
}

}  // namespace
}  // namespace rx11
