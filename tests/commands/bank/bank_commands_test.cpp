// The commands of the bank file and .syx files, run against the fault-injecting file system and a
// scripted instrument.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/bank/description.h"
#include "commands/dispatch.h"
#include "commands/invocation.h"
#include "commands/io/hex_text.h"
#include "commands/io/syx_reader.h"
#include "platform/program_exit.h"
#include "rx11/bank_lock.h"
#include "support/command_rig.h"
#include "support/exit_of.h"
#include "support/pty_device.h"

namespace rx11 {
namespace {

using message::Dump;
using testing::BanksWithDumps;
using testing::CommandRig;
using testing::Half;
using testing::Invoke;
using testing::WholeDump;
using Names = std::vector<std::string>;

// Cuts one dump out of a bank file's bytes: the bank's record begins at bank times the record
// size, and the half's offset and size count from there. With records of 8458 bytes, bank 3 begins
// at byte 25374. Nothing is checked, so the file must reach to the end of that half.
std::vector<uint8_t> HalfOf(const std::vector<uint8_t>& file, uint8_t bank, Half half) {
  const size_t at = bank * kBankRecordSize + testing::DumpOffset(half);
  return {file.begin() + at, file.begin() + at + testing::DumpSizeOf(half)};
}

// A description is stored as one length byte followed by its text, so the text begins at `at + 1`
// and `file[at]` says how far it runs: "Kit 2" is a 5 and then five characters.
std::string DescriptionOf(const std::vector<uint8_t>& file, uint8_t bank, Half half) {
  const size_t at = bank * kBankRecordSize + testing::DescriptionOffset(half);
  return {file.begin() + at + 1, file.begin() + at + 1 + file[at]};
}

// Works on a copy, so a call can wrap Invoke(...) in place and the caller's own invocation keeps
// its setting.
Invocation Forced(Invocation inv) {
  inv.force = true;
  return inv;
}

// Bank 1's pattern/song half holds "Song 1", so it is refused with 73, naming the description that
// would be lost, and goes through with the flag. Bank 3's half is empty and needs no flag. The
// space in the file's name must come through into the default description.
TEST(ImportCommand, IntoAHalfThatIsNotEmptyOnlyWithForce) {
  struct Case {
    uint8_t bank;
    bool force;
    int status;
    const char* failure;
  };
  const Case cases[] = {
      {1, false, 73,
       "rx11: the pattern/song dump half of bank 1 of RX11.DAT holds \"Song 1\"; --force "
       "replaces it"},
      {1, true, 0, ""},
      {3, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bank) + (c.force ? " forced" : ""));
    CommandRig r(BanksWithDumps());
    const std::vector<uint8_t> dump = WholeDump(Dump::kPatternSong, 0, 0x22);
    r.dir.WriteFile("new song.syx", dump);
    Invocation inv = Invoke(Command::kImport, Dump::kPatternSong, c.bank, "new song.syx");
    inv.force = c.force;
    EXPECT_EQ(r.Run(inv), c.status);
    EXPECT_EQ(r.failure, c.failure);
    if (c.status != 0) {
      EXPECT_EQ(r.File(), BanksWithDumps());
      EXPECT_FALSE(r.Changed());
      continue;
    }
    EXPECT_EQ(HalfOf(r.File(), c.bank, Half::kPatternSong), dump);
    EXPECT_EQ(DescriptionOf(r.File(), c.bank, Half::kPatternSong), "new song");
    EXPECT_EQ(r.dir.ReadFile("RX11.DAT.bak"), BanksWithDumps());
    EXPECT_EQ(r.err.str(), "rx11: saved the pattern/song dump (8210 bytes) into bank " +
                               std::to_string(c.bank) + " of RX11.DAT\n");
  }
}

// A description is stored as the bank can keep it, and one that it could not keep as given is
// said in one line before the success line, unless -q.
TEST(ImportCommand, SaysWhenADescriptionCannotBeKeptAsGiven) {
  // 26 characters, one more than a description can hold. The two letters at the end differ, so the
  // cut shows: substr(1) drops a dash, has 25 characters and is kept whole, while the full text
  // loses its Z and not the Y.
  const std::string full = std::string(24, '-') + "YZ";
  ASSERT_EQ(full.size(), 26u);
  // Replacement goes by character and not by byte: the three-byte UTF-8 sequence E2 80 93 becomes
  // one '?', and so does the four-byte one at the end. With -q the tab is still replaced; only the
  // notice is left out.
  const struct {
    std::string given;
    bool quiet;
    std::string stored;
    std::string notice;
  } cases[] = {
      {full.substr(1), false, full.substr(1), ""},
      {full, false, full.substr(0, 25),
       "rx11: the description is kept as '" + full.substr(0, 25) + "'\n"},
      {"Cafe\xE2\x80\x93Groove \xF0\x9F\xA5\x81", false, "Cafe?Groove ?",
       "rx11: the description is kept as 'Cafe?Groove ?'\n"},
      {"one\ttwo", true, "one?two", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    CommandRig r(BanksWithDumps());
    r.dir.WriteFile("new.syx", WholeDump(Dump::kPatternSong, 0, 0x22));
    Invocation inv = Invoke(Command::kImport, Dump::kPatternSong, 3, "new.syx");
    // The import gets the converted text together with the flag that says whether it is all that
    // was given. Both have to be set: the text alone would not show that something was cut or
    // replaced, and the notice depends on that.
    const KeptDescription kept = KeepDescription(c.given);
    inv.has_description = true;
    inv.description = kept.cp437;
    inv.description_whole = kept.whole;
    inv.quiet = c.quiet;
    inv.force = true;
    EXPECT_EQ(r.Run(inv), 0);
    EXPECT_EQ(DescriptionOf(r.File(), 3, Half::kPatternSong), c.stored);
    const std::string saved =
        "rx11: saved the pattern/song dump (8210 bytes) into bank 3 of RX11.DAT\n";
    EXPECT_EQ(r.err.str(), c.notice + (c.quiet ? "" : saved));
  }
}

// The file's name is the default description only where the name is a regular file's.
TEST(ImportCommand, ADumpFromADescriptorIsDescribedByTheDateAndTime) {
  const std::vector<uint8_t> dump = WholeDump(Dump::kParameter, 0, 0x22);
  CommandRig named(BanksWithDumps());
  named.dir.WriteFile(".syx", dump);
  EXPECT_EQ(named.Run(Forced(Invoke(Command::kImport, Dump::kParameter, 3, ".syx"))), 0);
  EXPECT_EQ(DescriptionOf(named.File(), 3, Half::kParameter), ".syx");

  CommandRig piped(BanksWithDumps());
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The 196 bytes fit in a pipe's buffer, so this write returns although nothing reads yet. The
  // write end is closed before the command runs; while it stayed open, a read to the end of the
  // input would not finish. The read end must stay open until Run returns, since its /dev/fd path
  // is good only that long.
  ASSERT_EQ(::write(ends[1], dump.data(), dump.size()), static_cast<ssize_t>(dump.size()));
  ::close(ends[1]);
  const std::string descriptor = "/dev/fd/" + std::to_string(ends[0]);
  EXPECT_EQ(piped.Run(Forced(Invoke(Command::kImport, Dump::kParameter, 3, descriptor))), 0);
  ::close(ends[0]);
  EXPECT_EQ(HalfOf(piped.File(), 3, Half::kParameter), dump);
  EXPECT_EQ(DescriptionOf(piped.File(), 3, Half::kParameter), "2026-01-02 03:04");
}

// The half is checked before the instrument is asked: bank 2's parameter half holds "Kit 2", so
// the refused run does not open MIDI. Its reply is set up all the same, so that a backup without
// the check would go through and show in the expectations below.
TEST(BackupCommand, IntoAHalfThatIsNotEmptyOnlyWithForce) {
  CommandRig refused(BanksWithDumps());
  refused.reply = WholeDump(Dump::kParameter, 0, 0x33);
  EXPECT_EQ(refused.Run(Invoke(Command::kBackup, Dump::kParameter, 2)), 73);
  EXPECT_EQ(refused.failure,
            "rx11: the parameter dump half of bank 2 of RX11.DAT holds \"Kit 2\"; --force "
            "replaces it");
  EXPECT_FALSE(refused.midi_opened);
  EXPECT_FALSE(refused.Changed());
  EXPECT_EQ(refused.File(), BanksWithDumps());

  CommandRig forced(BanksWithDumps());
  forced.reply = WholeDump(Dump::kParameter, 0, 0x33);
  EXPECT_EQ(forced.Run(Forced(Invoke(Command::kBackup, Dump::kParameter, 2))), 0);
  EXPECT_EQ(HalfOf(forced.File(), 2, Half::kParameter), forced.reply);
  EXPECT_EQ(DescriptionOf(forced.File(), 2, Half::kParameter), "2026-01-02 03:04");
  EXPECT_EQ(forced.err.str(),
            "rx11: saved the parameter dump (196 bytes) into bank 2 of RX11.DAT\n");
}

// A bank file with a second name is written in place, so that both names see the dump; one line
// says so, which --quiet leaves out.
TEST(ImportCommand, IntoAHardLinkedFileBothNamesSeeItAndOneLineSaysSo) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "not quiet");
    CommandRig r(BanksWithDumps());
    // The second name is made before the run, so the file has two links when the command opens it.
    // Renaming a new file over RX11.DAT would leave OTHER with the old contents, which the reads
    // through OTHER below would show.
    ASSERT_EQ(::link(r.dir.PathOf("RX11.DAT").c_str(), r.dir.PathOf("OTHER").c_str()), 0);
    const std::vector<uint8_t> dump = WholeDump(Dump::kPatternSong, 0, 0x22);
    r.dir.WriteFile("song.syx", dump);
    Invocation inv = Invoke(Command::kImport, Dump::kPatternSong, 3, "song.syx");
    inv.quiet = quiet;
    EXPECT_EQ(r.Run(inv), 0);
    EXPECT_EQ(HalfOf(r.dir.ReadFile("OTHER"), 3, Half::kPatternSong), dump);
    EXPECT_EQ(r.dir.ReadFile("OTHER"), r.File());
    EXPECT_EQ(r.dir.ReadFile("RX11.DAT.bak"), BanksWithDumps());
    EXPECT_EQ(r.err.str(),
              quiet ? ""
                    : "rx11: RX11.DAT has 2 hard links: written in place to keep them; "
                      "RX11.DAT.bak holds it as it was\n"
                      "rx11: saved the pattern/song dump (8210 bytes) into bank 3 of RX11.DAT\n");
  }
}

// Another file put under the name while a backup waits for its dump (mv, by a program that takes
// no lock) is the one the dump goes into: its other banks stay, its .bak is it as it was, and its
// half is asked about as the open's was.
TEST(BackupCommand, AFileMovedInDuringTheCaptureIsTheOneWrittenAndChecked) {
  // The cases differ only in the description of the moved-in file's half and in --force. The file
  // opened at the start has that half empty each time, so the 73 can come only from a second
  // check, made on the file found under the name after the capture.
  struct Case {
    const char* name;
    bool forced;
    const char* theirs_desc;  // of bank 3's pattern/song half, empty in the file opened
    int status;
  };
  const Case cases[] = {
      {"an empty half", false, "", 0},
      {"a filled half", false, "Theirs", 73},
      {"a filled half, forced", true, "Theirs", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandRig r(BanksWithDumps());
    std::vector<uint8_t> theirs = testing::PatternedRecords(10);
    testing::SetDescription(theirs, 3, Half::kPatternSong, c.theirs_desc);
    r.reply = WholeDump(Dump::kPatternSong, 0, 0x44);
    // The rig's own handler is copied before it is replaced, and is still called first for each
    // byte; without it the instrument would not answer the request and there would be no dump to
    // save.
    const auto answer = r.rig.instrument.on_send;
    r.rig.instrument.on_send = [&](uint8_t byte) {
      answer(byte);
      // F7 ends the dump request. By then the bank file has been opened and checked, and the dump
      // is not yet saved: the swap has to fall into that gap.
      if (byte != 0xF7) return;
      r.dir.WriteFile("theirs", theirs);
      // The rename puts a different file under the name in one step, while a handle opened earlier
      // still leads to the old one. A dump written through that handle would be lost with the old
      // file.
      std::filesystem::rename(r.dir.PathOf("theirs"), r.dir.PathOf("RX11.DAT"));
    };
    Invocation inv = Invoke(Command::kBackup, Dump::kPatternSong, 3);
    inv.force = c.forced;
    EXPECT_EQ(r.Run(inv), c.status);
    if (c.status != 0) {
      EXPECT_EQ(r.failure,
                "rx11: the pattern/song dump half of bank 3 of RX11.DAT holds \"Theirs\"; --force "
                "replaces it");
      EXPECT_EQ(r.File(), theirs);
      EXPECT_EQ(r.dir.Names(), Names{"RX11.DAT"});
      continue;
    }
    // Built from the moved-in file and not from the one opened, so the comparison covers the other
    // nine banks too. Only bank 3's pattern/song dump and its description may differ from what was
    // moved in.
    std::vector<uint8_t> expected = theirs;
    std::copy(r.reply.begin(), r.reply.end(),
              expected.begin() + 3 * kBankRecordSize + testing::DumpOffset(Half::kPatternSong));
    testing::SetDescription(expected, 3, Half::kPatternSong, "2026-01-02 03:04");
    EXPECT_EQ(r.File(), expected);
    EXPECT_EQ(r.dir.ReadFile("RX11.DAT.bak"), theirs);
  }
}

// Every command that reads the bank file refuses one that ends inside a bank, before any
// device is touched or anything written.
TEST(Commands, ABankFileThatEndsInsideABankIsNoBankFile) {
  std::vector<uint8_t> short_file = BanksWithDumps();
  // 9 * 8458 + 100 = 76222 bytes: banks 0 to 8 are whole and bank 9 has only 100 bytes. The
  // commands are given bank 3, which is whole, and are refused all the same, so the size is judged
  // for the file and not for the bank wanted.
  short_file.resize(9 * kBankRecordSize + 100);
  for (Command command :
       {Command::kList, Command::kExport, Command::kImport, Command::kBackup, Command::kRestore}) {
    SCOPED_TRACE(CommandWord(command));
    CommandRig r(short_file);
    r.dir.WriteFile("in.syx", WholeDump(Dump::kPatternSong));
    r.reply = WholeDump(Dump::kPatternSong);
    const std::string syx = command == Command::kImport ? "in.syx" : "out.syx";
    EXPECT_EQ(r.Run(Forced(Invoke(command, Dump::kPatternSong, 3, syx))), 65);
    EXPECT_EQ(r.failure,
              "rx11: RX11.DAT is not a bank file: it ends inside bank 9 (10 banks of 8458 bytes "
              "are 84580)");
    EXPECT_FALSE(r.midi_opened);
    EXPECT_FALSE(r.Changed());
    EXPECT_EQ(r.File(), short_file);
    EXPECT_EQ(r.out.str(), "");
  }
}

// Being described is not enough: bank 5 has a description but no whole dump, and gets the same
// refusal as the empty bank 3. The half is judged before an output is made or MIDI opened, so no
// out.syx is left behind.
TEST(Commands, AHalfWithNoWholeDumpIsNeitherExportedNorRestored) {
  struct Case {
    Command command;
    uint8_t bank;  // 3: an empty half; 5: a described one that holds no whole dump
    const char* failure;
  };
  const Case cases[] = {
      {Command::kExport, 3,
       "rx11: bank 3 of RX11.DAT holds no whole pattern/song dump; nothing written"},
      {Command::kExport, 5,
       "rx11: bank 5 of RX11.DAT holds no whole pattern/song dump; nothing written"},
      {Command::kRestore, 3,
       "rx11: bank 3 of RX11.DAT holds no whole pattern/song dump; nothing sent"},
      {Command::kRestore, 5,
       "rx11: bank 5 of RX11.DAT holds no whole pattern/song dump; nothing sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    CommandRig r(BanksWithDumps());
    EXPECT_EQ(r.Run(Invoke(c.command, Dump::kPatternSong, c.bank, "out.syx")), 65);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_FALSE(r.midi_opened);
    EXPECT_TRUE(r.rig.instrument.sent.empty());
    EXPECT_FALSE(r.Changed());
    EXPECT_EQ(r.dir.Names(), Names{"RX11.DAT"});
  }
}

// Every command that takes a dump in or sends one out refuses a damaged one, writing and
// sending nothing, unless told to ignore its checksum: then it says so and goes on.
TEST(Commands, ADamagedDumpIsTakenOrSentOnlyWithItsChecksumIgnored) {
  // The checksum is the next to last byte and brings the sum of the data bytes to a multiple of
  // 128. Here 8202 data bytes of 11 hex sum to 139434, which leaves 42 when divided by 128, and
  // 128 - 42 = 86 is 56 hex. In the parameter dump 188 bytes sum to 3196, which leaves 124, so its
  // checksum is 4.
  std::vector<uint8_t> pattern = WholeDump(Dump::kPatternSong);  // fill 11: checksum 56
  pattern[8208] = 0x12;
  std::vector<uint8_t> param = WholeDump(Dump::kParameter);  // fill 11: checksum 04
  param[194] = 0x12;
  std::vector<uint8_t> miscounted = WholeDump(Dump::kParameter);
  // The count bytes carry seven bits each: 01 3C is 1 * 128 + 60 = 188, the dump's 196 bytes less
  // 6 before the data and 2 after. 00 3C says 60. The checksum still agrees with the data, so only
  // a check of the count finds this damage.
  miscounted[4] = 0x00;
  std::vector<uint8_t> banks = BanksWithDumps();
  const size_t half = 2 * kBankRecordSize;  // bank 2's pattern/song dump
  const uint8_t needed = banks[half + 8208];
  // Flipping the lowest bit keeps the byte below 80 hex, so the dump stays whole in form and is
  // wrong only in its checksum.
  banks[half + 8208] ^= 0x01;
  const std::string stored_line = "rx11: the pattern/song dump is damaged: its checksum is " +
                                  HexByte(needed ^ 0x01) + ", its data need " + HexByte(needed);
  const std::vector<uint8_t> stored = HalfOf(banks, 2, Half::kPatternSong);
  // An undamaged message of 7 bytes goes ahead of the damaged dump, which makes the 7 + 196 = 203
  // bytes of the success line. Without the flag not even this one may be sent, so a send has to
  // check the whole file before its first byte goes.
  const std::vector<uint8_t> brk = {0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7};
  std::vector<uint8_t> several = brk;
  several.insert(several.end(), param.begin(), param.end());
  struct Case {
    Invocation inv;
    std::vector<uint8_t> in_file;  // in.syx, or the reply
    std::string line;
    std::string done;
    std::function<void(const CommandRig&)> check;  // what was taken or sent with the flag
  };
  const Case cases[] = {
      {Invoke(Command::kImport, Dump::kPatternSong, 3, "in.syx"), pattern,
       "rx11: the pattern/song dump is damaged: its checksum is 12, its data need 56",
       "rx11: saved the pattern/song dump (8210 bytes) into bank 3 of RX11.DAT",
       [&](const CommandRig& r) { EXPECT_EQ(HalfOf(r.File(), 3, Half::kPatternSong), pattern); }},
      {Invoke(Command::kBackup, Dump::kParameter, 6), param,
       "rx11: the parameter dump is damaged: its checksum is 12, its data need 04",
       "rx11: saved the parameter dump (196 bytes) into bank 6 of RX11.DAT",
       [&](const CommandRig& r) { EXPECT_EQ(HalfOf(r.File(), 6, Half::kParameter), param); }},
      {Invoke(Command::kReceive, Dump::kParameter, 0, "out.syx"), miscounted,
       "rx11: the parameter dump is damaged: its count bytes are 00 3C, not 01 3C",
       "rx11: received the parameter dump (196 bytes) into out.syx",
       [&](const CommandRig& r) { EXPECT_EQ(r.dir.ReadFile("out.syx"), miscounted); }},
      {Invoke(Command::kRestore, Dump::kPatternSong, 2),
       {},
       stored_line,
       "rx11: sent the pattern/song dump (8210 bytes) of bank 2 of RX11.DAT to the RX11",
       [&](const CommandRig& r) { EXPECT_EQ(r.rig.instrument.sent, stored); }},
      {Invoke(Command::kExport, Dump::kPatternSong, 2, "out.syx"),
       {},
       stored_line,
       "rx11: exported the pattern/song dump (8210 bytes) of bank 2 of RX11.DAT into out.syx",
       [&](const CommandRig& r) { EXPECT_EQ(r.dir.ReadFile("out.syx"), stored); }},
      {Invoke(Command::kSend, Dump::kPatternSong, 0, "in.syx"), several,
       "rx11: the parameter dump is damaged: its checksum is 12, its data need 04",
       "rx11: sent 2 messages (203 bytes) of in.syx to the RX11",
       [&](const CommandRig& r) { EXPECT_EQ(r.rig.instrument.sent, several); }},
  };
  for (const Case& c : cases) {
    // These two get their dump from the instrument, so the damage shows only after MIDI is opened
    // and the request is out. The other four have the bytes at hand and must refuse before opening
    // it.
    const bool captures = c.inv.command == Command::kBackup || c.inv.command == Command::kReceive;
    for (bool ignore : {false, true}) {
      SCOPED_TRACE(std::string(CommandWord(c.inv.command)) + (ignore ? " ignoring" : ""));
      CommandRig r(banks);
      if (captures) {
        r.reply = c.in_file;
      } else if (!c.in_file.empty()) {
        r.dir.WriteFile("in.syx", c.in_file);
      }
      Invocation inv = c.inv;
      inv.ignore_checksum = ignore;
      if (!ignore) {
        EXPECT_EQ(r.Run(inv), 65);
        EXPECT_EQ(r.failure, c.line);
        EXPECT_FALSE(r.Changed());
        EXPECT_EQ(r.File(), banks);
        EXPECT_EQ(r.midi_opened, captures);
        if (!captures) {
          EXPECT_TRUE(r.rig.instrument.sent.empty());
        }
        // In a refusal the line is the failure's message and the command prints nothing itself.
        // With the checksum ignored, the same line is printed on err as a warning ahead of the
        // success line.
        EXPECT_EQ(r.err.str(), "");
        continue;
      }
      EXPECT_EQ(r.Run(inv), 0);
      EXPECT_EQ(r.err.str(), c.line + "\n" + c.done + "\n");
      c.check(r);
    }
  }
}

// Lays out a line as the list prints it, the first column filled to 44 characters: 25 for the
// longest description and 19 for " (not a whole dump)". A longer `pattern` would wrap the unsigned
// subtraction around and make the string's constructor throw.
std::string ListLine(int bank, const std::string& pattern, const std::string& param) {
  return std::to_string(bank) + "  " + pattern + std::string(44 - pattern.size(), ' ') + "  " +
         param + "\n";
}

TEST(ListCommand, ShowsEachHalfsDescriptionADashOrWhatItIsNot) {
  std::vector<uint8_t> file = BanksWithDumps();
  testing::SetDescription(file, 0, Half::kPatternSong, "A");
  testing::SetDescription(file, 1, Half::kParameter, "B");
  // Neither change breaks the dump's form, so both halves are listed with their description and
  // "(damaged)": here the data no longer fit the checksum, and below the count goes from 3C to 3D,
  // 189 for 188 data bytes. Bank 5's half holds no whole dump at all and is worded differently.
  // The list still ends with status 0.
  file[7 * kBankRecordSize + 4000] ^= 0x01;  // a data bit of bank 7's pattern/song dump
  file[8 * kBankRecordSize + testing::DumpOffset(Half::kParameter) + 5] ^= 0x01;  // a count byte
  CommandRig r(file);
  EXPECT_EQ(r.Run(Invoke(Command::kList)), 0);
  std::string expected;
  for (int k = 0; k < 10; ++k) {
    std::string pattern = k == 0 ? "A" : k == 3 ? "-" : "Song " + std::to_string(k);
    if (k == 5) pattern += " (not a whole dump)";
    if (k == 7) pattern += " (damaged)";
    std::string param = k == 1 ? "B" : k == 6 ? "-" : "Kit " + std::to_string(k);
    if (k == 8) param += " (damaged)";
    expected += ListLine(k, pattern, param);
  }
  EXPECT_EQ(r.out.str(), expected);
  EXPECT_EQ(r.err.str(), "");
  EXPECT_FALSE(r.Changed());
}

// A writer has the file to itself: another command's lock, shared or exclusive, keeps it out,
// and it keeps out every other.
TEST(Commands, AWriterNeedsTheBankFileToItself) {
  struct Case {
    LockMode held;
    Command command;
  };
  // Import and backup write the bank file, so a shared lock is enough to keep them out. List and
  // restore only read it, so they are tried against an exclusive lock; beside another reader they
  // would not be refused.
  const Case cases[] = {
      {LockMode::kShared, Command::kImport},     {LockMode::kShared, Command::kBackup},
      {LockMode::kExclusive, Command::kImport},  {LockMode::kExclusive, Command::kList},
      {LockMode::kExclusive, Command::kRestore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(CommandWord(c.command)) +
                 (c.held == LockMode::kShared ? " beside a reader" : " beside a writer"));
    CommandRig r(BanksWithDumps());
    r.dir.WriteFile("in.syx", WholeDump(Dump::kPatternSong));
    // The other command is played by a second file system object in this same process. The test
    // therefore needs locks that conflict between two opens of a file; POSIX record locks, which
    // belong to the process, would not keep the command out here.
    PosixFileSystem other(r.dir.path());
    int handle = -1;
    FileOp failed = FileOp::kOpen;
    ASSERT_EQ(OpenLocked(other, "RX11.DAT", c.held, handle, failed), 0);
    EXPECT_EQ(r.Run(Forced(Invoke(c.command, Dump::kPatternSong, 1, "in.syx"))), 75);
    EXPECT_EQ(r.failure, "rx11: RX11.DAT is in use by another rx11");
    EXPECT_FALSE(r.midi_opened);
    EXPECT_FALSE(r.Changed());
  }
}

TEST(Commands, AWriterThatCannotTakeTheLockRefuses) {
  CommandRig r(BanksWithDumps());
  r.dir.WriteFile("in.syx", WholeDump(Dump::kPatternSong));
  // A lock that cannot be had at all is told apart from one that another program holds: 74 with
  // the system's reason, not 75. Bank 3's half is empty, so nothing but the lock stands in the
  // import's way.
  r.files.lock = {.error = ENOLCK, .times = -1};
  EXPECT_EQ(r.Run(Invoke(Command::kImport, Dump::kPatternSong, 3, "in.syx")), 74);
  EXPECT_EQ(r.failure, "rx11: cannot lock RX11.DAT: No locks available");
  EXPECT_FALSE(r.Changed());
  EXPECT_EQ(r.File(), BanksWithDumps());
}

// Only where nobody may replace the file can a reader do without the lock.
TEST(ListCommand, GoesWithoutTheLockOnlyInAFolderNobodyCanChange) {
  for (int folder_error : {EACCES, 0}) {
    SCOPED_TRACE(folder_error);
    CommandRig r(BanksWithDumps());
    r.files.lock = {.error = ENOLCK, .times = -1};
    // With EACCES the folder cannot be changed, so no other file can be moved under the name
    // during the read, and the list goes on without its lock. With 0 the folder can be changed,
    // and the failed lock ends the command with 74 and no output.
    r.files.can_change = {.error = folder_error};
    EXPECT_EQ(r.Run(Invoke(Command::kList)), folder_error != 0 ? 0 : 74);
    EXPECT_EQ(r.failure, folder_error != 0 ? "" : "rx11: cannot lock RX11.DAT: No locks available");
    EXPECT_EQ(r.out.str().empty(), folder_error == 0);
  }
}

// A .syx file that exists is never replaced without --force, also one that cannot be read.
TEST(Commands, AnExistingSyxFileIsReplacedOnlyWithForce) {
  for (Command command : {Command::kExport, Command::kReceive}) {
    for (bool readable : {true, false}) {
      SCOPED_TRACE(std::string(CommandWord(command)) + (readable ? "" : " unreadable"));
      CommandRig r(BanksWithDumps());
      r.reply = WholeDump(Dump::kPatternSong, 0, 0x44);
      r.dir.WriteFile("taken.syx", {'m', 'i', 'n', 'e'});
      // Every open of it fails; an export opens the bank file first.
      const int bank_file_opens = command == Command::kExport ? 1 : 0;
      // With its open failing, the file's existence has to be found in some other way: code that
      // took a failed open for a missing file would go on to write. The answer must be the same
      // refusal as for a readable file.
      if (!readable) r.files.open = {.error = EACCES, .after = bank_file_opens, .times = -1};
      EXPECT_EQ(r.Run(Invoke(command, Dump::kPatternSong, 1, "taken.syx")), 73);
      EXPECT_EQ(r.failure, "rx11: taken.syx exists; --force replaces it");
      EXPECT_EQ(r.dir.ReadFile("taken.syx"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
      EXPECT_FALSE(r.midi_opened);
    }
  }
}

TEST(Commands, ForcedOutputReplacesAFileAndKeepsItsBits) {
  for (Command command : {Command::kExport, Command::kReceive}) {
    SCOPED_TRACE(CommandWord(command));
    CommandRig r(BanksWithDumps());
    r.reply = WholeDump(Dump::kPatternSong, 0, 0x44);
    r.dir.WriteFile("taken.syx", {'m', 'i', 'n', 'e'});
    // 0600 is narrower than what a new file usually gets, such as 0644 under a umask of 022, so a
    // replacement that did not carry the bits over would show. The mask 07777 below takes the file
    // type out of st_mode.
    ASSERT_EQ(::chmod(r.dir.PathOf("taken.syx").c_str(), 0600), 0);
    EXPECT_EQ(r.Run(Forced(Invoke(command, Dump::kPatternSong, 1, "taken.syx"))), 0);
    EXPECT_EQ(r.dir.ReadFile("taken.syx"), command == Command::kExport
                                               ? HalfOf(BanksWithDumps(), 1, Half::kPatternSong)
                                               : r.reply);
    struct stat st {};
    ASSERT_EQ(::stat(r.dir.PathOf("taken.syx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
}

// The ten banks must never become one dump: a .syx output that is the bank file, by whatever
// name, is refused.
TEST(Commands, TheBankFileIsNeverWrittenAsASyxFile) {
  // Three ways to reach the bank file: its own name, a symbolic link and a second hard link.
  // Comparing names finds only the first, and following links the second; the hard link shows only
  // by the file's identity, its device and inode. The runs are forced, and --force must not help.
  const std::function<void(const testing::TempDir&)> names[] = {
      [](const testing::TempDir&) {},
      [](const testing::TempDir& d) {
        std::filesystem::create_symlink("RX11.DAT", d.PathOf("out.syx"));
      },
      [](const testing::TempDir& d) {
        std::filesystem::create_hard_link(d.PathOf("RX11.DAT"), d.PathOf("out.syx"));
      },
  };
  for (Command command : {Command::kExport, Command::kReceive}) {
    for (size_t n = 0; n < std::size(names); ++n) {
      SCOPED_TRACE(std::string(CommandWord(command)) + " " + std::to_string(n));
      CommandRig r(BanksWithDumps());
      r.reply = WholeDump(Dump::kPatternSong);
      names[n](r.dir);
      const std::string syx = n == 0 ? "RX11.DAT" : "out.syx";
      EXPECT_EQ(r.Run(Forced(Invoke(command, Dump::kPatternSong, 1, syx))), 73);
      EXPECT_EQ(r.failure,
                "rx11: " + syx + " is the bank file; the dump goes into a .syx file of its own");
      EXPECT_EQ(r.File(), BanksWithDumps());
      EXPECT_FALSE(r.Changed());
      EXPECT_FALSE(r.midi_opened);
    }
  }
}

// Names come from the command line: their control characters never reach the terminal.
TEST(Commands, TheLinesThatSayWhatWasDoneShowNamesSafely) {
  // ESC ] 0 ; begins the sequence that sets a terminal's title and BEL ends it, and the newline
  // would break the message in two. Each of the three control characters comes out as one '?',
  // while the printable `]0;TITLE` between them stays.
  const std::string evil = "evil\x1b]0;TITLE\a\n.syx";
  const std::string shown = "evil?]0;TITLE??.syx";
  CommandRig r(BanksWithDumps());
  r.dir.WriteFile(evil, WholeDump(Dump::kParameter));
  EXPECT_EQ(r.Run(Invoke(Command::kSend, Dump::kPatternSong, 0, evil)), 0);
  // The order matters: the send above reads the file as first written, this export replaces it
  // with bank 1's dump, and the import below takes that dump in. All three runs add to the same
  // r.err, which is compared once at the end.
  EXPECT_EQ(r.Run(Forced(Invoke(Command::kExport, Dump::kParameter, 1, evil))), 0);
  Invocation import = Forced(Invoke(Command::kImport, Dump::kParameter, 2, evil));
  std::filesystem::copy_file(r.dir.PathOf("RX11.DAT"), r.dir.PathOf("b\x1b[2J.dat"));
  import.bank_file = "b\x1b[2J.dat";
  EXPECT_EQ(r.Run(import), 0);
  EXPECT_EQ(r.err.str(),
            "rx11: sent 1 message (196 bytes) of " + shown +
                " to the RX11\n"
                "rx11: exported the parameter dump (196 bytes) of bank 1 of RX11.DAT into " +
                shown +
                "\n"
                // Its control characters are no description either.
                "rx11: the description is kept as 'evil?]0;TITLE?"
                "?'\n"
                "rx11: saved the parameter dump (196 bytes) into bank 2 of b?[2J.dat\n");
}

// `-` is standard input for import and send and standard output for export and receive, named
// so in what they say; nothing else is written on standard output.
TEST(Commands, DashIsStandardInputOrOutput) {
  const std::vector<uint8_t> param = WholeDump(Dump::kParameter, 0, 0x33);
  const std::vector<uint8_t> stored = HalfOf(BanksWithDumps(), 1, Half::kParameter);
  struct Case {
    Invocation inv;
    // `in` is what standard input holds, and `out` the exact bytes that must come out on standard
    // output. For the hex case those are the characters of the text line and not the dump's own
    // bytes.
    std::vector<uint8_t> in, out;
    std::string said;
  };
  Invocation hex = Invoke(Command::kExport, Dump::kParameter, 1, "-");
  hex.hex = true;
  std::string line = HexLine(stored);
  const Case cases[] = {
      {Invoke(Command::kImport, Dump::kParameter, 6, "-"),
       param,
       {},
       "rx11: saved the parameter dump (196 bytes) into bank 6 of RX11.DAT\n"},
      {Invoke(Command::kSend, Dump::kPatternSong, 0, "-"),
       param,
       {},
       "rx11: sent 1 message (196 bytes) of standard input to the RX11\n"},
      {Invoke(Command::kExport, Dump::kParameter, 1, "-"),
       {},
       stored,
       "rx11: exported the parameter dump (196 bytes) of bank 1 of RX11.DAT into standard "
       "output\n"},
      {hex,
       {},
       std::vector<uint8_t>(line.begin(), line.end()),
       "rx11: exported the parameter dump (196 bytes) of bank 1 of RX11.DAT into standard output "
       "as hex text\n"},
      {Invoke(Command::kReceive, Dump::kParameter, 0, "-"),
       {},
       param,
       "rx11: received the parameter dump (196 bytes) into standard output\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CommandWord(c.inv.command));
    CommandRig r(BanksWithDumps());
    r.reply = param;
    r.pipes.Feed(c.in);
    EXPECT_EQ(r.Run(c.inv), 0) << r.failure;
    EXPECT_EQ(r.err.str(), c.said);
    EXPECT_EQ(r.pipes.Output(), c.out);
    // `r.out` is the stream a list is printed on. It has to stay empty, or its text would be mixed
    // with the bytes of a dump that goes to standard output.
    EXPECT_EQ(r.out.str(), "");
    if (c.inv.command != Command::kImport) continue;
    EXPECT_EQ(HalfOf(r.File(), 6, Half::kParameter), param);
    EXPECT_EQ(DescriptionOf(r.File(), 6, Half::kParameter), "2026-01-02 03:04")
        << "described as a backup is, having no name";
  }
}

// What standard input holds is refused as a file's content is, naming it.
TEST(Commands, WhatStandardInputHoldsIsRefusedByItsName) {
  CommandRig r(BanksWithDumps());
  const std::vector<uint8_t> param = WholeDump(Dump::kParameter);
  std::vector<uint8_t> two = param;
  // Two whole dumps one after the other, each good by itself. An import takes exactly one, so the
  // second must lead to a refusal and not be dropped unseen.
  two.insert(two.end(), param.begin(), param.end());
  r.pipes.Feed(two);
  EXPECT_EQ(r.Run(Invoke(Command::kImport, Dump::kParameter, 3, "-")), 65);
  EXPECT_EQ(r.failure, "rx11: standard input holds 2 messages: 2 parameter dumps");
  EXPECT_EQ(r.File(), BanksWithDumps());
  EXPECT_FALSE(r.Changed());
}

// A receive to standard output on a terminal is refused before the instrument is asked.
TEST(Commands, AReceiveOntoATerminalIsRefusedBeforeTheTransfer) {
  testing::PtyPair pty;
  CommandRig r(BanksWithDumps());
  r.reply = WholeDump(Dump::kParameter);
  // This test needs a standard output that is a terminal, so it makes its own file system over the
  // rig's folder with the slave end of the pty as output. The rest of the place is the rig's, so
  // `midi_opened` still tells whether the instrument was reached.
  PosixFileSystem on_terminal(r.dir.path(), {0, pty.slave()});
  CommandPlace place{on_terminal,  r.out,          r.err,      r.progress,
                     r.place.midi, r.place.waiter, r.place.now};
  const ProgramExit e = testing::ExitOf(
      [&] { RunCommand(Invoke(Command::kReceive, Dump::kParameter, 0, "-"), place); });
  EXPECT_EQ(e.status(), 73);
  EXPECT_FALSE(r.midi_opened);
  EXPECT_TRUE(pty.Read(1, 50).empty());
}

// A user's own files at the names older versions used for their temporary files stay.
TEST(Commands, AUsersFilesBesideTheOutputsStay) {
  CommandRig r(BanksWithDumps());
  const std::vector<uint8_t> notes = {'n', 'o', 't', 'e', 's'};
  for (const char* name : {"RX11.DAT.tmp", "RX11.DAT.bak.tmp", "song.syx.tmp"}) {
    r.dir.WriteFile(name, notes);
  }
  r.dir.WriteFile("in.syx", WholeDump(Dump::kPatternSong));
  // The import has to come first: bank 3's pattern/song half is empty until then, and an export
  // from it would be refused.
  EXPECT_EQ(r.Run(Invoke(Command::kImport, Dump::kPatternSong, 3, "in.syx")), 0);
  EXPECT_EQ(r.Run(Invoke(Command::kExport, Dump::kPatternSong, 3, "song.syx")), 0);
  // Beyond what the test itself put there, only RX11.DAT.bak and song.syx are new, so neither
  // command leaves a temporary file behind under any name.
  EXPECT_EQ(r.dir.Names(), (Names{"RX11.DAT", "RX11.DAT.bak", "RX11.DAT.bak.tmp", "RX11.DAT.tmp",
                                  "in.syx", "song.syx", "song.syx.tmp"}));
  for (const char* name : {"RX11.DAT.tmp", "RX11.DAT.bak.tmp", "song.syx.tmp"}) {
    EXPECT_EQ(r.dir.ReadFile(name), notes) << name;
  }
}

}  // namespace
}  // namespace rx11

namespace rx11 {
namespace {

// Ctrl-C (or SIGTERM) while a transfer goes: one line says how far it got and what is as it
// was, the progress line is ended first, and nothing is written.
TEST(Commands, ASignalDuringATransferSaysHowFarItGotAndWritesNothing) {
  struct Case {
    Invocation inv;
    bool capture;  // the signal comes while the RX11's reply comes; else while the dump goes
    int status;
    std::string message;
  };
  // 130 and 143 are 128 plus the signal's number, 2 for SIGINT and 15 for SIGTERM. The backup is
  // forced because bank 4's half is filled. The 2820 in the second message is a placeholder,
  // replaced below by the 100 bytes at which a parameter dump is stopped.
  const Case cases[] = {
      {Forced(Invoke(Command::kBackup, Dump::kPatternSong, 4)), true, 130,
       "rx11: interrupted after 2820 of 8210 bytes; bank 4 is as it was"},
      {Invoke(Command::kReceive, Dump::kParameter, 0, "p.syx"), true, 143,
       "rx11: interrupted after 2820 of 196 bytes; nothing was written"},
      {Invoke(Command::kRestore, Dump::kPatternSong, 1), false, 130,
       "rx11: interrupted after 2820 of 8210 bytes; the RX11 has no whole dump of it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CommandRig r(BanksWithDumps());
    const testing::RecordedProgress& progress = r.progress;
    const std::vector<uint8_t> before = r.File();
    const size_t stop_at = c.inv.kind == Dump::kParameter ? 100 : 2820;
    if (c.capture) {
      const std::vector<uint8_t> whole = WholeDump(c.inv.kind);
      // The instrument sends this much and falls silent, so the command is left waiting in the
      // middle of the dump, 100 bytes into 196 or 2820 into 8210.
      r.reply.assign(whole.begin(), whole.begin() + static_cast<long>(stop_at));
    } else {
      // The device takes one byte more, and then no more: MpuSend waits for it to go.
      r.rig.instrument.on_send = [&](uint8_t) {
        if (r.rig.instrument.sent.size() == stop_at + 1) r.rig.instrument.stuck = true;
      };
    }
    // The hook runs when the command waits, and plays the signal that arrives there. It raises the
    // exit with an empty message; the command has to end the progress line and supply the message
    // itself, keeping the status. The test on `progress.last` lets earlier waits pass, such as one
    // before the reply begins.
    r.rig.waiter.on_park = [&] {
      if (progress.last == stop_at && (c.capture || r.rig.instrument.stuck)) {
        rx11::Fail(c.status, "");
      }
    };
    EXPECT_EQ(r.Run(c.inv), c.status);
    std::string expected = c.message;
    if (stop_at != 2820) expected.replace(expected.find("2820"), 4, std::to_string(stop_at));
    EXPECT_EQ(r.failure, expected);
    EXPECT_TRUE(progress.ended) << "the progress line is ended before the message";
    EXPECT_EQ(r.File(), before);
    EXPECT_FALSE(r.dir.Exists("p.syx"));
  }
}

}  // namespace
}  // namespace rx11

namespace rx11 {
namespace {

// send --channel readdresses each Yamaha message of the file as restore readdresses a dump, and
// says so; without it the file's bytes go as they are.
TEST(SendCommand, WithAChannelReaddressesTheYamahaMessagesAndSaysSo) {
  const std::vector<uint8_t> dump = WholeDump(Dump::kParameter, 0x0B);
  const std::vector<uint8_t> roland = {0xF0, 0x41, 0x10, 0x42, 0xF7};
  struct Case {
    std::optional<uint8_t> channel;
    std::vector<uint8_t> file;
    uint8_t device_byte;  // of the dump as it is sent
    std::string said;
  };
  // Channels count from 0 in the code and from 1 in the message: 4 goes into the dump as 04 and is
  // said as 5. Without a channel the dump keeps its 0B. The other message has 41 where a Yamaha
  // one has 43, so it passes unchanged and is left out of the readdressed count.
  const Case cases[] = {
      {std::nullopt, dump, 0x0B, "rx11: sent 1 message (196 bytes) of q.syx to the RX11\n"},
      {4, dump, 0x04,
       "rx11: sent 1 message (196 bytes) of q.syx to the RX11, readdressed to system-exclusive "
       "channel 5\n"},
      {4,
       [&] {
         std::vector<uint8_t> both = roland;
         both.insert(both.end(), dump.begin(), dump.end());
         return both;
       }(),
       0x04,
       "rx11: sent 2 messages (201 bytes) of q.syx to the RX11, 1 of them readdressed to "
       "system-exclusive channel 5\n"},
      {4, roland, 0,
       "rx11: sent 1 message (5 bytes) of q.syx to the RX11; none of them is a Yamaha message to "
       "be readdressed to system-exclusive channel 5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    CommandRig r(BanksWithDumps());
    r.dir.WriteFile("q.syx", c.file);
    Invocation inv = Invoke(Command::kSend, Dump::kPatternSong, 0, "q.syx");
    inv.pause = std::chrono::milliseconds(0);
    if (c.channel) {
      inv.channel = *c.channel;
      inv.channel_given = true;
    }
    EXPECT_EQ(r.Run(inv), 0) << r.failure;
    EXPECT_EQ(r.err.str(), c.said);
    std::vector<uint8_t> expected = c.file;
    // The dump is last in the file, so it starts at the size less 196, and its device byte is two
    // further on: 2 for the dump alone, 201 - 196 + 2 = 7 behind the 5-byte message. The zero
    // keeps out the file without a dump, where the unsigned subtraction would wrap. Only this byte
    // changes, since the checksum covers the data alone.
    if (c.device_byte != 0) expected[expected.size() - dump.size() + 2] = c.device_byte;
    EXPECT_EQ(testing::Hex(r.rig.instrument.sent), testing::Hex(expected));
  }
}

// A file that is not whole messages is refused where it is not, and nothing is sent: the MIDI
// side is not even opened.
TEST(SendCommand, RefusesAFileThatIsNotWholeMessagesSayingWhereAndSendsNothing) {
  struct Case {
    std::string file;
    std::vector<uint8_t> bytes;
    std::string failure;
  };
  const std::string hex = "99 24 64\n89 24\n";
  const Case cases[] = {
      {"drum.txt", {hex.begin(), hex.end()},
       "rx11: drum.txt:2: the message begun with 89 is cut short by the end of the file"},
      {"drum.mid", {0x99, 0x24, 0x64, 0xF0, 0x43, 0x90, 0x24, 0x00},
       "rx11: drum.mid at byte 5: the message begun with F0 at byte 3 is cut short by 90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    CommandRig r(BanksWithDumps());
    r.dir.WriteFile(c.file, c.bytes);
    EXPECT_EQ(r.Run(Invoke(Command::kSend, Dump::kPatternSong, 0, c.file)), 65);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_FALSE(r.midi_opened);
    EXPECT_TRUE(r.rig.instrument.sent.empty());
  }
}

// A dry run prints what would go, as the MIDI log writes it, and opens nothing; what it printed,
// sent later, sends the same bytes.
TEST(SendCommand, ADryRunPrintsTheLogsLinesThatSendTheSameAgain) {
  // `24 00` has no status byte of its own and runs on under the 99 before it, yet counts as a
  // message: 3 + 2 + 7 + 1 = 13 bytes in 4 messages. The printed line must leave it that short, or
  // the bytes sent later would differ.
  const std::string file = "99 24 64 24 00\nF0 43 0B 03 7E 00 F7 F8\n";
  CommandRig r(BanksWithDumps());
  r.dir.WriteFile("kit.txt", std::vector<uint8_t>(file.begin(), file.end()));
  Invocation dry = Invoke(Command::kSend, Dump::kPatternSong, 0, "kit.txt");
  dry.dry_run = true;
  dry.channel = 2;
  dry.channel_given = true;
  EXPECT_EQ(r.Run(dry), 0) << r.failure;
  EXPECT_FALSE(r.midi_opened);
  const std::string printed = r.out.str();
  EXPECT_EQ(printed, "> 99 24 64\n> 24 00\n> F0 43 02 03 7E 00 F7\n> F8\n");
  EXPECT_EQ(r.err.str(),
            "rx11: dry run: would send 4 messages (13 bytes) of kit.txt to the RX11, 1 of them "
            "readdressed to system-exclusive channel 3; nothing sent\n");

  // The printed text goes back in as it is, with its `> ` marks, so a send has to accept the log's
  // own form. No channel is given this time, as the 02 is already in the text. Both runs share the
  // rig, so bytes let out by the dry run would show ahead of these.
  r.dir.WriteFile("kept.txt", std::vector<uint8_t>(printed.begin(), printed.end()));
  Invocation send = Invoke(Command::kSend, Dump::kPatternSong, 0, "kept.txt");
  send.pause = std::chrono::milliseconds(0);
  EXPECT_EQ(r.Run(send), 0) << r.failure;
  EXPECT_EQ(testing::Hex(r.rig.instrument.sent), "99 24 64 24 00 F0 43 02 03 7E 00 F7 F8");
}

// The line counts what went in the words a count of one takes: a lone real-time byte is a
// message of one byte.
TEST(SendCommand, SaysOneByteOfALoneRealTimeMessage) {
  CommandRig r(BanksWithDumps());
  // The file holds three characters of text but only one byte goes out: the message counts what is
  // sent and not the file's size.
  r.dir.WriteFile("start.txt", {'F', 'A', '\n'});
  Invocation send = Invoke(Command::kSend, Dump::kPatternSong, 0, "start.txt");
  EXPECT_EQ(r.Run(send), 0) << r.failure;
  EXPECT_EQ(r.err.str(), "rx11: sent 1 message (1 byte) of start.txt to the RX11\n");
  EXPECT_EQ(testing::Hex(r.rig.instrument.sent), "FA");
}

}  // namespace
}  // namespace rx11
