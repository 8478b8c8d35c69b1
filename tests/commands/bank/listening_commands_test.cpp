// backup and receive with --listen: the dump the RX11 sends by itself, through the commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/invocation.h"
#include "platform/program_exit.h"
#include "rx11/bank_file.h"
#include "support/command_rig.h"

namespace rx11 {
namespace {

using message::Dump;
using testing::BanksWithDumps;
using testing::Bytes;
using testing::CommandRig;
using testing::Half;
using testing::Invoke;
using testing::WholeDump;
using namespace std::chrono_literals;

// Takes the invocation by value, so what the caller built stays as it was; the flags go on top of
// whatever Invoke set.
Invocation Listening(Invocation inv) {
  inv.listen = true;
  inv.force = true;
  return inv;
}

// The RX11's panel sends `bytes` a minute after the command began.
void PanelSends(CommandRig& r, std::vector<uint8_t> bytes) {
  // The due time is fixed here, on the rig's clock, so this must be called before Run. The hook
  // keeps a reference to the rig but its own copy of the bytes, so the rig has to outlive it and
  // the caller's vector need not.
  const Time due = r.rig.clock.Now() + 60s;
  // The flag lives in the mutable lambda and lasts from one park to the next. Without it, each
  // park after the due time would reply with the dump again.
  r.rig.waiter.on_park = [&r, bytes, due, sent = false]() mutable {
    if (sent || r.rig.clock.Now() < due) return;
    r.rig.instrument.Reply(bytes);
    sent = true;
  };
}

// Used to shorten: 196 bytes cut to 150 lose their end, F7 included. A length above the size would
// pad with zeros instead.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

std::vector<uint8_t> After(std::vector<uint8_t> first, const std::vector<uint8_t>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST(ListeningCommands, BackupStoresTheDumpTheRx11SendsAndSendsNothing) {
  CommandRig r(BanksWithDumps());
  const std::vector<uint8_t> dump = WholeDump(Dump::kPatternSong, 3, 0x44);
  // A note-on and a short system-exclusive message come ahead of the dump. The command has to pass
  // over both, as the comparison below wants the stored half to begin with the dump's own first
  // byte.
  PanelSends(r, After(Bytes({0x99, 0x24, 0x64, 0xF0, 0x43, 0x13, 0x03, 0x7E, 0x00, 0xF7}), dump));
  EXPECT_EQ(r.Run(Listening(Invoke(Command::kBackup, Dump::kPatternSong, 4))), 0);
  EXPECT_TRUE(r.rig.instrument.sent.empty());
  // Bank 4 begins after four whole records, 4 * 8458 = 33832 bytes in, and the half's own offset
  // is added to that.
  const size_t at = 4 * kBankRecordSize + testing::DumpOffset(Half::kPatternSong);
  const std::vector<uint8_t> file = r.File();
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + at, file.begin() + at + dump.size()), dump);
  EXPECT_EQ(r.err.str(),
            "rx11: saved the pattern/song dump (8210 bytes) into bank 4 of RX11.DAT\n");
}

TEST(ListeningCommands, ReceiveWritesTheDumpTheRx11Sends) {
  CommandRig r({});
  const std::vector<uint8_t> dump = WholeDump(Dump::kParameter, 0, 0x05);
  PanelSends(r, dump);
  EXPECT_EQ(r.Run(Listening(Invoke(Command::kReceive, Dump::kParameter, 0, "kit.syx"))), 0);
  EXPECT_TRUE(r.rig.instrument.sent.empty());
  EXPECT_EQ(r.dir.ReadFile("kit.syx"), dump);
}

// The other kind, or a dump that stops: nothing is written, and the RX11 was sent nothing.
TEST(ListeningCommands, WhatIsRefusedWritesNothing) {
  const struct {
    Invocation inv;
    std::vector<uint8_t> sent;
    int status;
    std::string message;
  } cases[] = {
      {Listening(Invoke(Command::kBackup, Dump::kPatternSong, 4)), WholeDump(Dump::kParameter, 0),
       65, "rx11: the RX11 sent its parameter dump, not its pattern/song dump"},
      {Listening(Invoke(Command::kReceive, Dump::kParameter, 0, "kit.syx")),
       WholeDump(Dump::kPatternSong, 0), 65,
       "rx11: the RX11 sent its pattern/song dump, not its parameter dump"},
      {Listening(Invoke(Command::kReceive, Dump::kParameter, 0, "kit.syx")),
       Cut(WholeDump(Dump::kParameter, 0), 150), 65,
       "rx11: the reply on MIDI device scripted stopped after 150 of 196 bytes (nothing for 5 "
       "s)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A new rig for each case, so that neither the hook's state nor a changed file can reach the
    // next one.
    CommandRig r(BanksWithDumps());
    PanelSends(r, c.sent);
    EXPECT_EQ(r.Run(c.inv), c.status);
    EXPECT_EQ(r.failure, c.message);
    EXPECT_TRUE(r.rig.instrument.sent.empty());
    EXPECT_FALSE(r.Changed());
    EXPECT_EQ(r.File(), BanksWithDumps());
  }
}

// The dump the panel sends gets the checks a requested one gets: a damaged one only with
// --ignore-checksum.
TEST(ListeningCommands, ADamagedDumpIsTakenOnlyWithIgnoreChecksum) {
  std::vector<uint8_t> damaged = WholeDump(Dump::kParameter, 0, 0x05);
  // Flipping the lowest bit cannot set bit 7, so a data byte stays a data byte: the dump keeps its
  // length and framing, and the checksum is what no longer agrees.
  damaged[100] ^= 0x01;
  CommandRig refused(BanksWithDumps());
  PanelSends(refused, damaged);
  EXPECT_EQ(refused.Run(Listening(Invoke(Command::kBackup, Dump::kParameter, 1))), 65);
  EXPECT_TRUE(refused.failure.starts_with("rx11: the parameter dump is damaged: its checksum is "))
      << refused.failure;
  EXPECT_FALSE(refused.Changed());

  CommandRig taken({});
  PanelSends(taken, damaged);
  Invocation inv = Listening(Invoke(Command::kReceive, Dump::kParameter, 0, "kit.syx"));
  inv.ignore_checksum = true;
  EXPECT_EQ(taken.Run(inv), 0);
  // The file holds the damaged bytes as they came: the option lets the dump through and does not
  // mend its checksum.
  EXPECT_EQ(taken.dir.ReadFile("kit.syx"), damaged);
  EXPECT_TRUE(taken.rig.instrument.sent.empty());
}

// Ctrl-C is the way to give up waiting: 130, nothing written.
TEST(ListeningCommands, ASignalWhileWaitingWritesNothing) {
  CommandRig r(BanksWithDumps());
  // The panel sends nothing here. Once the count of parks passes 1000 the hook throws from inside
  // the wait, as a signal would end it; 130 is 128 + 2, the number of SIGINT. The exit thrown has
  // no text, so the message checked below is the command's own.
  r.rig.waiter.on_park = [&r] {
    if (r.rig.waiter.parks > 1000) throw ProgramExit(130, "");
  };
  EXPECT_EQ(r.Run(Listening(Invoke(Command::kBackup, Dump::kParameter, 1))), 130);
  EXPECT_EQ(r.failure, "rx11: interrupted after 0 of 196 bytes; bank 1 is as it was");
  EXPECT_TRUE(r.rig.instrument.sent.empty());
  EXPECT_FALSE(r.Changed());
}

}  // namespace
}  // namespace rx11
