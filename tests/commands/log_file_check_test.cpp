/*
 * Checks that CheckMidiLogFile refuses a log name which is a file the command itself reads or
 * writes. The first test covers files given by name, the second the files behind standard input
 * and output. Each table row pairs an invocation with a log name and the expected failure;
 * accepted names must return without ending the run. Both tests finish by checking that the files
 * on disk are unchanged.
 */
#include "commands/log_file_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/program_exit.h"
#include "support/command_rig.h"
#include "support/exit_of.h"
#include "support/fake_file_system.h"

namespace rx11 {
namespace {

using message::Dump;
using testing::ExitOf;
using testing::Invoke;
using testing::TempDir;

TEST(CheckMidiLogFile, ALogOntoAFileTheRunTakesIsRefusedBeforeAnythingIsOpened) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  // The only file that exists. The other names in the table are refused or accepted without being
  // present, so the check cannot depend on finding them.
  dir.WriteFile("RX11.DAT", std::vector<uint8_t>(10, 0));
  Invocation apply = Invoke(Command::kApply);
  // Apply takes its input from setup_file, so the name is set here rather than passed to Invoke
  // like the file of send and receive.
  apply.setup_file = "kit.setup";
  const struct {
    Invocation inv;
    std::string log;
    std::string failure;  // empty: taken
  } cases[] = {
      {Invoke(Command::kStart), "RX11.DAT", "rx11: --midi-log RX11.DAT is the bank file"},
      {Invoke(Command::kMenus), "./RX11.DAT.bak",
       "rx11: --midi-log ./RX11.DAT.bak is the bank "
       "file's .bak copy"},
      {Invoke(Command::kReceive, Dump::kParameter, 0, "out.syx"), "out.syx",
       "rx11: --midi-log out.syx is the file receive writes"},
      {Invoke(Command::kSend, Dump::kParameter, 0, "in.syx"), "in.syx",
       "rx11: --midi-log in.syx is the file send reads"},
      {apply, "kit.setup", "rx11: --midi-log kit.setup is the file apply reads"},
      {Invoke(Command::kReceive, Dump::kParameter, 0, "-"), "-.log", ""},
      {Invoke(Command::kStart), "midi.log", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    if (c.failure.empty()) {
      // Called without ExitOf: ending the run here would be an exception that fails the test.
      CheckMidiLogFile(files, c.log, c.inv);
      continue;
    }
    const ProgramExit e = ExitOf([&] { CheckMidiLogFile(files, c.log, c.inv); });
    EXPECT_EQ(e.status(), exit_status::kCannotCreate);
    // The failures share this ending, so the table holds only the part that differs.
    EXPECT_EQ(std::string(e.what()), c.failure + "; the log goes into a file of its own");
  }
  // Refusing made nothing and changed nothing.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"RX11.DAT"});
  // The names alone would not show a bank file that was emptied or written into.
  EXPECT_EQ(dir.ReadFile("RX11.DAT"), std::vector<uint8_t>(10, 0));
}

// `-` reads standard input or writes standard output: a log that is the file behind the
// stream (a shell's redirection, named again as /dev/stdout or by the file's own name) would
// put its lines among the dump's bytes or into the messages still to be read.
TEST(CheckMidiLogFile, ALogOntoTheFileBehindAStandardStreamTheRunTakesIsRefused) {
  TempDir dir;
  dir.WriteFile("out.syx", {});
  // One byte of content, so that a log opened with truncation would be noticed at the end.
  dir.WriteFile("in.txt", {0xF8});
  // Both descriptors must stay open until the loop is done: they serve as the standard streams of
  // the cases, and a /dev/fd name leads to a file only while its descriptor is open.
  const int out = ::open(dir.PathOf("out.syx").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int in = ::open(dir.PathOf("in.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(out, 0);
  ASSERT_GE(in, 0);
  Invocation apply = Invoke(Command::kApply);
  apply.setup_file = std::string("-");
  // Another name for the open out.syx, made from the descriptor number. It shares no text with the
  // file's own name, so comparing names would not find the match.
  std::string out_by_fd = "/dev/fd/";
  out_by_fd.append(std::to_string(out));
  std::string export_failure = "rx11: --midi-log ";
  export_failure.append(out_by_fd).append(" is standard output, which export writes");
  // Direction decides. Receive and export write standard output, so only a log onto out.syx is
  // refused; send and apply read standard input, so only one onto in.txt is. Start takes neither
  // stream, and out.syx is accepted for it although it stands behind standard output.
  const struct {
    Invocation inv;
    StandardStreams streams;
    std::string log;
    std::string failure;  // empty: taken
  } cases[] = {
      {Invoke(Command::kReceive, Dump::kParameter, 0, "-"),
       {in, out},
       "out.syx",
       "rx11: --midi-log out.syx is standard output, which receive writes"},
      {Invoke(Command::kExport, Dump::kPatternSong, 1, "-"), {in, out}, out_by_fd, export_failure},
      {Invoke(Command::kSend, Dump::kParameter, 0, "-"),
       {in, out},
       "in.txt",
       "rx11: --midi-log in.txt is standard input, which send reads"},
      {apply,
       {in, out},
       "./in.txt",
       "rx11: --midi-log ./in.txt is standard input, which apply reads"},
      {Invoke(Command::kSend, Dump::kParameter, 0, "-"), {in, out}, "out.syx", ""},
      {Invoke(Command::kReceive, Dump::kParameter, 0, "-"), {in, out}, "in.txt", ""},
      {Invoke(Command::kStart), {in, out}, "out.syx", ""},
      // A stream closed at the start is refused as closed, by the command.
      {Invoke(Command::kReceive, Dump::kParameter, 0, "-"), {in, -1}, "out.syx", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    // Built anew for each case because the streams are fixed when the file system is made.
    PosixFileSystem files(dir.path(), c.streams);
    if (c.failure.empty()) {
      CheckMidiLogFile(files, c.log, c.inv);
      continue;
    }
    const ProgramExit e = ExitOf([&] { CheckMidiLogFile(files, c.log, c.inv); });
    EXPECT_EQ(e.status(), exit_status::kCannotCreate);
    EXPECT_EQ(std::string(e.what()), c.failure + "; the log goes into a file of its own");
  }
  ::close(out);
  ::close(in);
  EXPECT_EQ(dir.ReadFile("out.syx"), std::vector<uint8_t>{});
  EXPECT_EQ(dir.ReadFile("in.txt"), std::vector<uint8_t>{0xF8});
}

}  // namespace
}  // namespace rx11
