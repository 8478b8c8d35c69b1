// `-` as the file a dump is written to: standard output, checked and written as every output.

#include "commands/io/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "support/exit_of.h"
#include "support/fake_file_system.h"
#include "support/pty_device.h"
#include "support/standard_pipes.h"

namespace rx11 {
namespace {

using testing::ExitOf;
using testing::FaultyFileSystem;

const std::vector<uint8_t> kDump = {0xF0, 0x43, 0x00, 0x0B, 0x1B, 0x5B, 0x32, 0x4A, 0xF7};

// True once a recorded call begins with "write". The tests use it to show that a refusal came
// before any output, which the error text alone would not prove.
bool Wrote(const FaultyFileSystem& files) {
  for (const std::string& call : files.calls) {
    if (call.starts_with("write")) return true;
  }
  return false;
}

TEST(StandardStreams, WritesTheBytesAsTheyAre) {
  testing::TempDir dir;
  testing::StandardPipes pipes;
  PosixFileSystem real(dir.path(), pipes.Streams());
  // The wrapper passes calls on to the real file system and keeps a list of them, which is what
  // Wrote searches.
  FaultyFileSystem files(real);
  CheckStandardOutput(files, false, "RX11.DAT");
  WriteStandardOutput(files, kDump);
  EXPECT_EQ(pipes.Output(), kDump);
}

// A dump's bytes would act on a terminal (1B 5B 32 4A clears it); the bank file would be
// written into. Either is refused before anything is written.
TEST(StandardStreams, AnOutputThatCannotTakeTheDumpIsRefusedBeforeTheWork) {
  testing::TempDir dir;
  dir.WriteFile("RX11.DAT", {1, 2, 3});
  testing::PtyPair pty;
  {
    PosixFileSystem real(dir.path(), {0, pty.slave()});
    FaultyFileSystem files(real);
    // The second argument says whether the output will be text. With false, the raw bytes would
    // reach the terminal, so the run ends with status 73.
    const ProgramExit e = ExitOf([&] { CheckStandardOutput(files, false, "RX11.DAT"); });
    EXPECT_EQ(e.status(), 73);
    EXPECT_EQ(std::string(e.what()),
              "rx11: standard output is a terminal; - writes the dump's bytes into a pipe or a "
              "file (--hex writes them as text)");
    // The same terminal is accepted for text. The call stands outside ExitOf because it has to
    // return normally.
    CheckStandardOutput(files, true, "RX11.DAT");
    EXPECT_FALSE(Wrote(files));
  }
  // Opened without O_TRUNC, so the three bytes stay in the file and the last check can tell
  // whether anything was added or lost.
  const int bank = ::open(dir.PathOf("RX11.DAT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(bank, 0);
  {
    PosixFileSystem real(dir.path(), {0, bank});
    FaultyFileSystem files(real);
    // Text is asked for here, the form a terminal accepts, so the refusal must come from the
    // output being the bank file.
    const ProgramExit e = ExitOf([&] { CheckStandardOutput(files, true, "RX11.DAT"); });
    EXPECT_EQ(e.status(), 73);
    EXPECT_EQ(std::string(e.what()),
              "rx11: standard output is the bank file; the dump goes into a .syx file of its own");
    EXPECT_FALSE(Wrote(files));
  }
  ::close(bank);
  EXPECT_EQ(dir.ReadFile("RX11.DAT"), (std::vector<uint8_t>{1, 2, 3}));
}

// Standard output that was closed when the program began has /dev/null in its place: the dump
// is refused, not thrown away there as if written.
TEST(StandardStreams, StandardOutputClosedAtTheStartIsRefusedUnwritten) {
  testing::TempDir dir;
  PosixFileSystem real(dir.path(), {0, -1});
  FaultyFileSystem files(real);
  // A closed output is refused for bytes and for text alike, with 74 rather than the 73 of an
  // unsuitable output.
  for (bool text : {false, true}) {
    const ProgramExit e = ExitOf([&] { CheckStandardOutput(files, text, "RX11.DAT"); });
    EXPECT_EQ(e.status(), 74);
    EXPECT_EQ(std::string(e.what()), "rx11: standard output is closed");
  }
  // Writing without the check first must end the same way: WriteStandardOutput detects the closed
  // stream itself.
  const ProgramExit e = ExitOf([&] { WriteStandardOutput(files, kDump); });
  EXPECT_EQ(e.status(), 74);
  EXPECT_EQ(std::string(e.what()), "rx11: standard output is closed");
  EXPECT_FALSE(Wrote(files));
}

TEST(StandardStreams, AFailedWriteEndsTheRunAsEveryOutputDoes) {
  struct Case {
    const char* what;
    int error;
    const char* message;
  };
  const Case cases[] = {
      {"the reader gone", EPIPE, "rx11: cannot write the output: Broken pipe"},
      {"a full disk", ENOSPC, "rx11: cannot write the output: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    testing::StandardPipes pipes;
    PosixFileSystem real(dir.path(), pipes.Streams());
    FaultyFileSystem files(real);
    // The fault carries a partial count of 4, less than the nine bytes of kDump, so the dump
    // cannot have gone out whole. The error code set here decides the text after the colon in the
    // message.
    files.write = {.error = c.error, .partial = 4};
    const ProgramExit e = ExitOf([&] { WriteStandardOutput(files, kDump); });
    EXPECT_EQ(e.status(), 74);
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

}  // namespace
}  // namespace rx11
