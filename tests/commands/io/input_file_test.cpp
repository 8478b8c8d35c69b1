// Inputs read whole: files, pipes and standard input, against the fault-injecting file system.

#include "commands/io/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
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
using Calls = std::vector<std::string>;

constexpr size_t kLimit = 10000;

std::vector<uint8_t> Bytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13);
  return bytes;
}

struct InputRig {
  std::vector<uint8_t> Read(const std::string& name) {
    return ReadInputFile(files, name, kLimit, "any test file");
  }
  ProgramExit RefusalOf(const std::string& name) {
    return ExitOf([&] { Read(name); });
  }

  testing::TempDir dir;
  testing::StandardPipes pipes;
  PosixFileSystem real{dir.path(), pipes.Streams()};
  FaultyFileSystem files{real};
};

// A small file costs one read of its size and one byte more, which finds its end.
TEST(ReadInputFile, AFileIsReadInOnePieceOfItsSize) {
  for (size_t size : {size_t{0}, size_t{196}, kLimit}) {
    SCOPED_TRACE(size);
    InputRig r;
    r.dir.WriteFile("x.syx", Bytes(size));
    EXPECT_EQ(r.Read("x.syx"), Bytes(size));
    EXPECT_EQ(r.files.calls, (Calls{"open input x.syx", "inspect-open",
                                    "read " + std::to_string(size + 1), "close"}));
  }
}

// Of a pipe nothing is known before: what comes is read until its writer ends it, in pieces
// that grow with it.
TEST(ReadInputFile, StandardInputAndAFifoAreReadToTheirEnd) {
  for (size_t size : {size_t{0}, size_t{196}, size_t{8210}, kLimit}) {
    SCOPED_TRACE(size);
    InputRig r;
    r.pipes.Feed(Bytes(size));
    EXPECT_EQ(r.Read("-"), Bytes(size));
    EXPECT_EQ(r.files.calls.front(), "open standard input");
  }
  InputRig r;
  ASSERT_EQ(::mkfifo(r.dir.PathOf("fifo").c_str(), 0600), 0);
  std::thread writer([&] { r.dir.WriteFile("fifo", Bytes(8210)); });
  EXPECT_EQ(r.Read("fifo"), Bytes(8210));
  writer.join();
}

// What cannot be had is refused in one line that names it and says why.
TEST(ReadInputFile, RefusesWhatCannotBeHadAndSaysWhy) {
  struct Case {
    const char* what;
    std::string name;
    std::function<void(InputRig&)> setup;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"missing", "x.syx", [](InputRig&) {}, 66, "rx11: there is no x.syx"},
      {"a folder", "x.syx",
       [](InputRig& r) { std::filesystem::create_directory(r.dir.PathOf("x.syx")); }, 66,
       "rx11: cannot read x.syx: Is a directory"},
      {"a device", "x.syx",
       [](InputRig& r) { std::filesystem::create_symlink("/dev/zero", r.dir.PathOf("x.syx")); }, 66,
       "rx11: cannot read x.syx: x.syx is not a file or a pipe"},
      {"unreadable", "x.syx",
       [](InputRig& r) {
         r.dir.WriteFile("x.syx", Bytes(10));
         r.files.open = {.error = EACCES};
       },
       66, "rx11: cannot read x.syx: Permission denied"},
      {"no standard input", "-", [](InputRig& r) { r.files.open = {.error = EBADF}; }, 66,
       "rx11: standard input is closed"},
      {"a read error", "-",
       [](InputRig& r) {
         r.pipes.Feed(Bytes(100));
         r.files.read = {.error = EIO, .partial = 50};
       },
       74, "rx11: cannot read standard input: Input/output error"},
      {"a file one byte larger than the limit", "x.syx",
       [](InputRig& r) { r.dir.WriteFile("x.syx", Bytes(kLimit + 1)); }, 65,
       "rx11: x.syx is larger than any test file (more than 10000 bytes)"},
      {"a pipe that brings more than the limit", "-",
       [](InputRig& r) { r.pipes.Feed(Bytes(kLimit * 3)); }, 65,
       "rx11: standard input is larger than any test file (more than 10000 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputRig r;
    c.setup(r);
    const ProgramExit e = r.RefusalOf(c.name);
    EXPECT_EQ(e.status(), c.status);
    EXPECT_EQ(std::string(e.what()), c.message);
  }
  InputRig r;
  r.dir.WriteFile("x.syx", Bytes(kLimit * 100));
  r.RefusalOf("x.syx");
  EXPECT_EQ(r.files.calls, (Calls{"open input x.syx", "inspect-open", "close"}))
      << "a file too large is refused by its size, unread";
}

// A pipe's pieces double until the next would pass the limit; where one ends exactly on the
// limit (a limit of the first piece times a power of two, as 1 MiB is), the byte after it
// still decides: a pipe of the limit is whole, one byte more is refused, never cut to fit.
TEST(ReadInputFile, APipeOneByteOverALimitItsPiecesReachExactlyIsRefused) {
  constexpr size_t kEven = 4 * 4096;
  for (size_t size : {kEven, kEven + 1}) {
    SCOPED_TRACE(size);
    InputRig r;
    r.pipes.Feed(Bytes(size));
    if (size == kEven) {
      EXPECT_EQ(ReadInputFile(r.files, "-", kEven, "any test file"), Bytes(size));
      continue;
    }
    const ProgramExit e = ExitOf([&] { ReadInputFile(r.files, "-", kEven, "any test file"); });
    EXPECT_EQ(e.status(), 65);
    EXPECT_EQ(std::string(e.what()),
              "rx11: standard input is larger than any test file (more than 16384 bytes)");
  }
}

// Standard input that was closed when the program began has /dev/null in its place, which `-`
// must not take for an empty input: refused before any read.
TEST(ReadInputFile, StandardInputClosedAtTheStartIsRefusedUnread) {
  testing::TempDir dir;
  PosixFileSystem real(dir.path(), {-1, 1});
  FaultyFileSystem files(real);
  const ProgramExit e = ExitOf([&] { ReadInputFile(files, "-", kLimit, "any test file"); });
  EXPECT_EQ(e.status(), 66);
  EXPECT_EQ(std::string(e.what()), "rx11: standard input is closed");
  EXPECT_EQ(files.calls, (Calls{"open standard input"}));
}

// Standard input left on the user's terminal is refused before anything is read from it.
TEST(ReadInputFile, ATerminalOnStandardInputIsRefusedUnread) {
  testing::TempDir dir;
  testing::PtyPair pty;
  PosixFileSystem real(dir.path(), {pty.slave(), 1});
  FaultyFileSystem files(real);
  const ProgramExit e = ExitOf([&] { ReadInputFile(files, "-", kLimit, "any test file"); });
  EXPECT_EQ(e.status(), 66);
  EXPECT_EQ(std::string(e.what()),
            "rx11: standard input is a terminal; - reads a file piped or redirected into rx11");
  EXPECT_EQ(files.calls, (Calls{"open standard input", "inspect-open", "close"}));
}

}  // namespace
}  // namespace rx11
