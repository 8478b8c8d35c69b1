#include "commands/log_file_check.h"

#include <gtest/gtest.h>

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
  dir.WriteFile("RX11.DAT", std::vector<uint8_t>(10, 0));
  Invocation apply = Invoke(Command::kApply);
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
      CheckMidiLogFile(files, c.log, c.inv);
      continue;
    }
    const ProgramExit e = ExitOf([&] { CheckMidiLogFile(files, c.log, c.inv); });
    EXPECT_EQ(e.status(), exit_status::kCannotCreate);
    EXPECT_EQ(std::string(e.what()), c.failure + "; the log goes into a file of its own");
  }
  // Refusing made nothing and changed nothing.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"RX11.DAT"});
  EXPECT_EQ(dir.ReadFile("RX11.DAT"), std::vector<uint8_t>(10, 0));
}

}  // namespace
}  // namespace rx11
