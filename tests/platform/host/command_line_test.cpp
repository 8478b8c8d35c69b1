/*
 * Checks what the command line parser takes as options, values and the channel, and the exact
 * error texts it gives. Each test builds an argument list through one helper and compares fields
 * of the result, where an empty error means that parsing succeeded. Most tests are tables, with an
 * unset optional standing for an argument that was not given.
 */
#include "platform/host/command_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace rx11 {
namespace {

// Builds what main would receive: the program name first and a null pointer last, which the count
// leaves out. The pointers are taken only once storage is complete, since adding to it could move
// the strings.
CommandLine Parse(std::initializer_list<const char*> args) {
  std::vector<std::string> storage = {"rx11"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(storage.size()), argv.data());
}

TEST(CommandLine, OptionsStandAnywhereAndTheFirstOtherArgumentIsTheChannel) {
  // The second plain argument, "7", is passed over without an error, and the option after it is
  // still read.
  const CommandLine cl = Parse({"5", "--midi", "/dev/x", "7", "--midi-log=log.txt"});
  EXPECT_EQ(cl.error, "");
  EXPECT_EQ(cl.channel, "5");
  EXPECT_EQ(cl.midi, "/dev/x");
  EXPECT_EQ(cl.midi_log, "log.txt");
  EXPECT_EQ(Parse({"monitor", "--setup", "kit.setup"}).setup, "kit.setup");
}

// A double dash ends the options only where an option could stand. After "--midi" it is that
// option's value, so "--midi -- 5" gives midi "--" and channel "5". A second double dash is an
// ordinary argument and becomes the channel.
TEST(CommandLine, ArgumentsAfterADoubleDashAreNeverOptions) {
  struct Case {
    std::initializer_list<const char*> args;
    std::optional<std::string> channel;
    std::optional<std::string> midi;
  };
  const Case cases[] = {
      {{"--", "5"}, "5", std::nullopt},
      {{"--", "-5"}, "-5", std::nullopt},
      {{"--", "--midi", "x"}, "--midi", std::nullopt},
      {{"--midi", "x", "--", "7", "8"}, "7", "x"},
      {{"3", "--", "7"}, "3", std::nullopt},
      {{"--", "--", "5"}, "--", std::nullopt},
      {{"--"}, std::nullopt, std::nullopt},
      {{"--midi", "--", "5"}, "5", "--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.args.begin(), c.args.end())));
    const CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.error, "");
    EXPECT_EQ(cl.channel, c.channel);
    EXPECT_EQ(cl.midi, c.midi);
  }
}

TEST(CommandLine, FlagsAreSeen) {
  const CommandLine cl = Parse({"--init", "--list-midi", "--help", "--version"});
  EXPECT_EQ(cl.error, "");
  EXPECT_TRUE(cl.init);
  EXPECT_TRUE(cl.list_midi);
  EXPECT_TRUE(cl.help);
  EXPECT_TRUE(cl.version);
  EXPECT_FALSE(cl.channel.has_value());
}

// amidi's -p PORT and -l, with the value in the same argument or the next, alone or after other
// short options.
TEST(CommandLine, AmidisShortNamesForThePortAndTheList) {
  struct Case {
    std::initializer_list<const char*> args;
    std::optional<std::string> midi;
    bool list_midi;
    bool quiet;
  };
  // The letter p takes the rest of its argument as the value, so "-pq" means port "q" and quiet
  // stays off. In "-qp" nothing is left after p, and the next argument, "sim", is taken.
  const Case cases[] = {
      {{"-p", "hw:1,0,0"}, "hw:1,0,0", false, false},
      {{"-phw:1,0"}, "hw:1,0", false, false},
      {{"-qp", "sim", "list"}, "sim", false, true},
      {{"-pq"}, "q", false, false},
      {{"-l"}, std::nullopt, true, false},
      {{"-lq"}, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.args.begin());
    const CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.error, "");
    EXPECT_EQ(cl.midi, c.midi);
    EXPECT_EQ(cl.list_midi, c.list_midi);
    EXPECT_EQ(cl.quiet, c.quiet);
  }
  EXPECT_EQ(Parse({"list", "-p"}).error, "option '-p' needs a value");
}

// The first call stops at an error. Parser state left over from it, such as a position in the old
// arguments, would spoil the second.
TEST(CommandLine, ParsesAfreshEachTime) {
  EXPECT_NE(Parse({"-5"}).error, "");
  EXPECT_EQ(Parse({"--midi=sim", "3"}).channel, "3");
}

TEST(CommandLine, MalformedOptionsAreNamedAsTheUserWroteThem) {
  struct Case {
    std::initializer_list<const char*> args;
    const char* error;
  };
  // An unknown short option is named by its first byte alone, so "-ab" reports "-a" and a two-byte
  // UTF-8 letter only its first half. A long name may be shortened while one option fits: "--veri"
  // is accepted, and the error is then about "--bogus". The full name "--midi" is not ambiguous
  // though longer names begin with it. The first fault from the left is the one reported, as
  // "--file=" before "--bogus" shows.
  const Case cases[] = {
      {{"-5"}, "unknown option '-5'"},
      {{"-ab"}, "unknown option '-a'"},
      {{"--midi", "x", "-\xc3\xa9"}, "unknown option '-\xc3'"},
      {{"--mi=x"}, "option '--mi' is ambiguous: --midi, --midi-in or --midi-log"},
      {{"list", "--ver"}, "option '--ver' is ambiguous: --verify or --version"},
      {{"--d", "x"}, "option '--d' is ambiguous: --description or --dry-run"},
      {{"--veri", "--bogus"}, "unknown option '--bogus'"},
      {{"--midix"}, "unknown option '--midix'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"--midi"}, "option '--midi' needs a value"},
      {{"1", "--midi-log"}, "option '--midi-log' needs a value"},
      {{"--init=yes"}, "option '--init' takes no value"},
      {{"--help=x"}, "option '--help' takes no value"},
      {{"--file", "", "list"}, "option '--file' needs a file name"},
      {{"--init", "--file="}, "option '--file' needs a file name"},
      {{"--file=", "--bogus"}, "option '--file' needs a file name"},
      {{"monitor", "--setup="}, "option '--setup' needs a file name"},
      {{"monitor", "--setup"}, "option '--setup' needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.args.begin());
    EXPECT_EQ(Parse(c.args).error, c.error);
  }
}

}  // namespace
}  // namespace rx11
