/*
 * Checks how command-line words become an Invocation, or one line of refusal with status 64.
 * Resolve builds an argv, lets ParseCommandLine split it and passes the result to
 * ResolveInvocation, which gives the values their meaning and ranges. The tests then look at
 * single fields, at ListensToMidi and SendsMidi for the directions a run uses, and at the exact
 * text of refusals. The last test takes the same kind of argv to CheckStandalone instead, for
 * --init and --list-midi, which run without a command.
 */
#include "commands/invocation.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/exit_of.h"

namespace rx11 {
namespace {

using message::Dump;
using testing::ExitOf;

// Builds what main would be given: the program's name comes first, and the count leaves out the
// closing null pointer. storage owns the characters, and argv only points at them.
Invocation Resolve(std::initializer_list<const char*> args) {
  std::vector<std::string> storage = {"rx11"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Taken after storage is complete: a later insert could move the strings and leave these
  // pointers dangling.
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  const CommandLine cl = ParseCommandLine(static_cast<int>(storage.size()), argv.data());
  // A mistake found while splitting would be in cl.error. The refusals tested through Resolve must
  // get past that and come from ResolveInvocation.
  EXPECT_EQ(cl.error, "");
  return ResolveInvocation(cl);
}

TEST(Invocation, EachCommandTakesItsArguments) {
  struct Case {
    // An initializer_list only points at its words. The braces that fill the table extend the life
    // of these arrays to that of the table, so the rows can still be read in the loop.
    std::initializer_list<const char*> args;
    Command command;
    Dump kind;
    int bank;
    std::string file;
  };
  // A command without a KIND or BANK leaves the pattern kind and bank 0, as list and send show.
  // KIND is read without regard to case, and BANK may be in hex, so "$7" is 7. After "--" a word
  // with a leading dash is an argument, which lets -e.syx be a file.
  const Case cases[] = {
      {{"list"}, Command::kList, Dump::kPatternSong, 0, ""},
      {{"export", "pattern", "3", "a.syx"}, Command::kExport, Dump::kPatternSong, 3, "a.syx"},
      {{"import", "param", "9", "b.syx"}, Command::kImport, Dump::kParameter, 9, "b.syx"},
      {{"import", "PARAM", "9", "b.syx"}, Command::kImport, Dump::kParameter, 9, "b.syx"},
      {{"backup", "Pattern", "1"}, Command::kBackup, Dump::kPatternSong, 1, ""},
      {{"backup", "param", "0"}, Command::kBackup, Dump::kParameter, 0, ""},
      {{"restore", "pattern", "$7"}, Command::kRestore, Dump::kPatternSong, 7, ""},
      {{"receive", "param", "c.syx"}, Command::kReceive, Dump::kParameter, 0, "c.syx"},
      {{"send", "d.syx"}, Command::kSend, Dump::kPatternSong, 0, "d.syx"},
      {{"--", "send", "-e.syx"}, Command::kSend, Dump::kPatternSong, 0, "-e.syx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.args.begin());
    const Invocation inv = Resolve(c.args);
    EXPECT_EQ(inv.command, c.command);
    EXPECT_EQ(inv.kind, c.kind);
    EXPECT_EQ(inv.bank, c.bank);
    EXPECT_EQ(inv.syx_file, c.file);
  }
}

TEST(Invocation, OptionsAndTheirDefaults) {
  const Invocation plain = Resolve({"backup", "pattern", "1"});
  // Channels are kept one lower than they are typed: the default 0 is channel 1, and "$10" below
  // is 16 in hex and becomes 15. channel_given tells a typed channel from the default.
  EXPECT_EQ(plain.channel, 0);
  EXPECT_EQ(plain.bank_file, "RX11.DAT");
  EXPECT_FALSE(plain.has_description);
  EXPECT_EQ(plain.timeout, std::chrono::seconds(5));
  EXPECT_FALSE(plain.force || plain.quiet || plain.channel_given);

  // Options may stand before, between and after the arguments, and a value may follow '=' or be
  // the next word. Once they are taken out, pattern and 1 are left as KIND and BANK.
  const Invocation inv = Resolve({"backup", "-q", "pattern", "--channel", "$10", "1", "--force",
                                  "--file=x/B.DAT", "--timeout", "0.5", "--description",
                                  "Caf\xC3\xA9 \xE2\x99\xAA with a name far too long"});
  EXPECT_EQ(inv.channel, 15);
  EXPECT_EQ(inv.bank_file, "x/B.DAT");
  EXPECT_TRUE(inv.force && inv.quiet && inv.has_description && inv.channel_given);
  EXPECT_EQ(inv.timeout, std::chrono::milliseconds(500));
  // Code page 437, 25 characters; a character with no printable form there is '?'.
  EXPECT_EQ(inv.description, "Caf\x82 ? with a name far to");
  // False when the description lost something: here the musical note became '?' and the text was
  // cut after 25 characters. Conversion alone is no loss, so the next text, whose last letter is
  // 82 in code page 437, still counts as whole.
  EXPECT_FALSE(inv.description_whole);
  EXPECT_TRUE(
      Resolve({"backup", "pattern", "1", "--description", "Caf\xC3\xA9"}).description_whole);

  EXPECT_EQ(Resolve({"send", "--pause", "0", "f.syx"}).pause, std::chrono::milliseconds(0));
  EXPECT_EQ(Resolve({"send", "f.syx"}).pause, std::chrono::milliseconds(100));
  EXPECT_EQ(Resolve({"send", "--pause", "60000", "f.syx"}).pause, std::chrono::seconds(60));
  EXPECT_TRUE(Resolve({"restore", "--verify", "param", "2"}).verify);
  EXPECT_EQ(Resolve({"restore", "--verify", "param", "2", "--timeout", "12"}).timeout,
            std::chrono::seconds(12));
  EXPECT_EQ(Resolve({"receive", "param", "f.syx", "--timeout", "3"}).timeout,
            std::chrono::seconds(3));
  // 86400 seconds is exactly 24 hours and is still taken; half a second more is refused further
  // down.
  EXPECT_EQ(Resolve({"backup", "param", "1", "--timeout", "86400"}).timeout,
            std::chrono::hours(24))
      << "a day, the longest";
  EXPECT_TRUE(Resolve({"export", "--hex", "param", "2", "p.txt"}).hex);
  EXPECT_TRUE(Resolve({"receive", "param", "p.txt", "--hex"}).hex);
  EXPECT_FALSE(Resolve({"receive", "param", "p.syx"}).hex);
  EXPECT_TRUE(Resolve({"list", "--tsv"}).tsv);
  EXPECT_FALSE(Resolve({"list"}).tsv);
  EXPECT_TRUE(Resolve({"receive", "param", "p.syx", "--listen"}).listen);
  EXPECT_TRUE(Resolve({"--listen", "backup", "param", "2"}).listen);
  EXPECT_FALSE(Resolve({"backup", "param", "2"}).listen);
  // Six commands take --ignore-checksum, before or after their arguments; list and the menus
  // refuse it further down.
  EXPECT_TRUE(Resolve({"import", "--ignore-checksum", "param", "2", "f.syx"}).ignore_checksum);
  EXPECT_TRUE(Resolve({"export", "param", "2", "f.syx", "--ignore-checksum"}).ignore_checksum);
  EXPECT_TRUE(Resolve({"backup", "--ignore-checksum", "param", "2"}).ignore_checksum);
  EXPECT_TRUE(Resolve({"receive", "--ignore-checksum", "param", "f.syx"}).ignore_checksum);
  EXPECT_TRUE(Resolve({"restore", "--ignore-checksum", "param", "2"}).ignore_checksum);
  EXPECT_TRUE(Resolve({"send", "--ignore-checksum", "f.syx"}).ignore_checksum);
  EXPECT_FALSE(Resolve({"send", "f.syx"}).ignore_checksum);
}

// Sixteen channels are asked in turn: probe waits half a second on each unless told.
TEST(Invocation, ProbeWaitsHalfASecondOnEachChannel) {
  const Invocation probe = Resolve({"probe"});
  EXPECT_EQ(probe.command, Command::kProbe);
  EXPECT_EQ(probe.channel, 0);
  // At the five seconds that backup waits by default, sixteen silent channels would take 80
  // seconds; at half a second they take 8.
  EXPECT_EQ(probe.timeout, std::chrono::milliseconds(500));
  const Invocation told = Resolve({"probe", "--timeout", "2", "--channel", "9"});
  EXPECT_EQ(told.timeout, std::chrono::seconds(2));
  EXPECT_EQ(told.channel, 8);
  EXPECT_EQ(Resolve({"probe", "--midi-in", "bridge"}).midi_in, "bridge");
}

TEST(Invocation, TheControlCommandsTakeTheirWords) {
  // Options are taken out before the setting is read, even from the middle of it: without
  // --dry-run and --pause 0 the words are drum P note $24. In hex that gives 10 + 0F = 1F as the
  // parameter and 24 as the value.
  const Invocation set = Resolve({"--dry-run", "set", "drum", "P", "--pause", "0", "note", "$24"});
  EXPECT_EQ(set.command, Command::kSet);
  EXPECT_TRUE(set.dry_run);
  EXPECT_EQ(set.pause, std::chrono::milliseconds(0));
  EXPECT_EQ(set.settings, (std::vector<ParameterSetting>{{0x1F, 0x24}}));

  const Invocation apply = Resolve({"apply", "kit.setup", "--channel", "4"});
  EXPECT_EQ(apply.command, Command::kApply);
  EXPECT_EQ(apply.setup_file, "kit.setup");
  EXPECT_EQ(apply.channel, 3);
  EXPECT_FALSE(apply.dry_run);

  // '$' and '0x' both mean hex. For 7 and 9 this makes no difference, but 0x24 is note 36 and 0x10
  // is a pause of 16 milliseconds.
  EXPECT_EQ(Resolve({"song", "$7"}).song, 7);
  EXPECT_EQ(Resolve({"song", "0x7"}).song, 7);
  EXPECT_EQ(Resolve({"set", "drum", "A", "note", "0x24"}).settings,
            (std::vector<ParameterSetting>{{0x10, 0x24}}));
  EXPECT_EQ(Resolve({"export", "pattern", "0x9", "p.syx"}).bank, 9);
  EXPECT_EQ(Resolve({"send", "p.syx", "--pause", "0x10"}).pause, std::chrono::milliseconds(16));
  const std::pair<const char*, Command> words[] = {
      {"start", Command::kStart}, {"stop", Command::kStop},   {"continue", Command::kContinue},
      {"break", Command::kBreak}, {"clock", Command::kClock},
  };
  for (const auto& [word, command] : words) EXPECT_EQ(Resolve({word}).command, command) << word;

  const Invocation tempo = Resolve({"clock", "--bpm", "120.5", "--beats", "$10", "--start"});
  // A tempo is kept in tenths, so 120.5 is 1205 and 90 is 900, and both can be compared exactly as
  // whole numbers. tempo_decimal is true for the first and false for the second.
  EXPECT_EQ(tempo.tempo, (Tempo{1205}));
  EXPECT_TRUE(tempo.tempo_decimal);
  EXPECT_EQ(tempo.beats, 16u);
  EXPECT_TRUE(tempo.start);
  const Invocation endless = Resolve({"clock", "--bpm=90"});
  EXPECT_EQ(endless.tempo, (Tempo{900}));
  // No count of beats means no end. A typed 0 is refused further down, so it cannot be mistaken
  // for that.
  EXPECT_FALSE(endless.tempo_decimal || endless.beats || endless.start);
  // An unset tempo, not a default one, tells a bare clock from a running one; --beats and --start
  // are refused without --bpm.
  EXPECT_FALSE(Resolve({"clock"}).tempo) << "one timing clock";

  // --setup fills the same setup_file that apply takes from its argument, and the field stays
  // empty when the option is not given.
  const Invocation monitor = Resolve({"monitor", "--setup", "kit.setup"});
  EXPECT_EQ(monitor.command, Command::kMonitor);
  EXPECT_EQ(monitor.setup_file, "kit.setup");
  EXPECT_EQ(Resolve({"monitor"}).setup_file, "") << "no drum is named";
}

// What only sends needs no port to listen to, what only listens none to send to; --midi-in goes
// with what listens.
TEST(Invocation, WhichWaysARunUsesMidi) {
  // The command alone does not settle it. backup and receive also send unless --listen is given,
  // and restore listens just when --verify is given. list and export use neither way, and no
  // arguments at all mean the menus, which use both.
  const struct {
    std::initializer_list<const char*> args;
    bool listens;
    bool sends;
  } cases[] = {
      {{}, true, true},
      {{"backup", "param", "1"}, true, true},
      {{"backup", "param", "1", "--listen"}, true, false},
      {{"receive", "param", "a.syx"}, true, true},
      {{"receive", "param", "a.syx", "--listen"}, true, false},
      {{"probe"}, true, true},
      {{"restore", "param", "1", "--verify"}, true, true},
      {{"restore", "param", "1"}, false, true},
      {{"send", "a.syx"}, false, true},
      {{"set", "volume", "3"}, false, true},
      {{"apply", "kit.setup"}, false, true},
      {{"start"}, false, true},
      {{"song", "2"}, false, true},
      {{"clock", "--bpm", "120"}, false, true},
      {{"monitor"}, true, false},
      {{"list"}, false, false},
      {{"export", "param", "1", "a.syx"}, false, false},
  };
  for (const auto& c : cases) {
    // The first row has no arguments, and begin() of an empty list may not be read, so the trace
    // gets a name of its own there.
    SCOPED_TRACE(c.args.size() ? *c.args.begin() : "the menus");
    EXPECT_EQ(ListensToMidi(Resolve(c.args)), c.listens);
    EXPECT_EQ(SendsMidi(Resolve(c.args)), c.sends);
  }
  EXPECT_EQ(Resolve({"backup", "param", "1", "--midi-in", "bridge:capture"}).midi_in,
            "bridge:capture");
}

TEST(Invocation, TheMenusTakeTheChannelEitherWay) {
  EXPECT_EQ(Resolve({}).command, Command::kMenus);
  EXPECT_EQ(Resolve({"5"}).channel, 4);
  EXPECT_EQ(Resolve({"--channel", "12"}).channel, 11);
  // B.DAT is used up as the value of --file, so 3 is the one argument left and is taken as the
  // channel.
  EXPECT_EQ(Resolve({"--file", "B.DAT", "3"}).bank_file, "B.DAT");
}

TEST(Invocation, RefusesWhatDoesNotFitWithOneLine) {
  // An option that does not fit is refused with the command it was typed with, or with "the menus"
  // when there is none. For --midi-in the reason is added, and for restore also the missing
  // --verify, because restore does listen with it.
  struct Case {
    std::initializer_list<const char*> args;
    std::string message;
  };
  // "5x" and "$" are taken for a mistyped channel and answered with its range, but "lst" for a
  // command. The tempos 19.9 and 300.1 are one tenth outside the range, and 120.25 is inside it
  // with a decimal too many. "--" before -1 keeps it from being read as an option, so it is the
  // song's range that refuses it.
  const Case cases[] = {
      {{"lst"},
       "rx11: unknown command 'lst'; the commands are list, export, import, backup, restore, "
       "receive, send, set, apply, start, stop, continue, break, song, clock, probe and "
       "monitor"},
      {{"5x"}, "rx11: the system-exclusive channel must be a number from 1 to 16, not '5x'"},
      {{"$"}, "rx11: the system-exclusive channel must be a number from 1 to 16, not '$'"},
      {{"backup", "song", "1"}, "rx11: KIND must be pattern or param, not 'song'"},
      {{"backup", "pattern", "10"}, "rx11: BANK must be a number from 0 to 9, not '10'"},
      {{"export", "pattern", "x\x1b", "a"}, "rx11: BANK must be a number from 0 to 9, not 'x?'"},
      {{"export", "pattern", "1"}, "rx11: export KIND BANK FILE: FILE is missing"},
      {{"send"}, "rx11: send FILE: FILE is missing"},
      {{"backup", "pattern", "1", "5"},
       "rx11: backup KIND BANK: '5' is one argument too many (the channel is given with "
       "--channel)"},
      {{"list", "5"},
       "rx11: list: '5' is one argument too many (the channel is given with --channel)"},
      {{"backup", "param", "1", "--timeout", "0"},
       "rx11: --timeout must be a positive number of seconds, not '0'"},
      {{"backup", "param", "1", "--timeout", "-2"},
       "rx11: --timeout must be a positive number of seconds, not '-2'"},
      {{"backup", "param", "1", "--timeout", "2s"},
       "rx11: --timeout must be a positive number of seconds, not '2s'"},
      {{"backup", "param", "1", "--timeout", "nan"},
       "rx11: --timeout must be a positive number of seconds, not 'nan'"},
      {{"import", "param", "1", "p.syx", "--description", ""},
       "rx11: --description may not be empty: a half with no description counts as empty"},
      // Past a day no reply comes; far past it the time no longer fits the clock's count.
      {{"backup", "param", "1", "--timeout", "86400.5"},
       "rx11: --timeout must be a positive number of seconds, not '86400.5'"},
      {{"receive", "param", "f.syx", "--timeout", "1e300"},
       "rx11: --timeout must be a positive number of seconds, not '1e300'"},
      {{"send", "--pause", "-1", "f"},
       "rx11: --pause must be a number of milliseconds from 0 to 60000, not '-1'"},
      {{"backup", "param", "1", "--channel", "17"},
       "rx11: the system-exclusive channel must be a number from 1 to 16, not '17'"},
      {{"5", "--channel", "5"}, "rx11: the channel is given twice: as CHANNEL and with --channel"},
      {{"--verify", "backup", "param", "1"}, "rx11: --verify does not go with backup"},
      {{"--pause", "5"}, "rx11: --pause does not go with the menus"},
      {{"list", "--force"}, "rx11: --force does not go with list"},
      {{"restore", "param", "1", "--description", "x"},
       "rx11: --description does not go with restore"},
      {{"send", "--timeout", "1", "f"}, "rx11: --timeout does not go with send"},
      {{"set", "drum", "A", "note", "12"}, "rx11: a drum's note is a number from 36 to 99, not 12"},
      {{"set"}, "rx11: set SETTING: SETTING is missing"},
      {{"apply"}, "rx11: apply FILE: FILE is missing"},
      {{"apply", "a", "b"},
       "rx11: apply FILE: 'b' is one argument too many (the channel is given with --channel)"},
      {{"song"}, "rx11: song NUMBER: NUMBER is missing"},
      {{"song", "10"}, "rx11: a song is a number from 0 to 9, not 10"},
      {{"song", "--", "-1"}, "rx11: a song is a number from 0 to 9, not -1"},
      {{"start", "now"},
       "rx11: start: 'now' is one argument too many (the channel is given with --channel)"},
      {{"start", "--pause", "5"}, "rx11: --pause does not go with start"},
      {{"--dry-run", "list"}, "rx11: --dry-run does not go with list"},
      {{"restore", "--dry-run", "param", "1"}, "rx11: --dry-run does not go with restore"},
      {{"--dry-run"}, "rx11: --dry-run does not go with the menus"},
      {{"import", "--hex", "param", "1", "p.txt"}, "rx11: --hex does not go with import"},
      {{"send", "--hex", "p.txt"}, "rx11: --hex does not go with send"},
      {{"backup", "param", "1", "--hex"}, "rx11: --hex does not go with backup"},
      {{"--hex"}, "rx11: --hex does not go with the menus"},
      {{"--tsv"}, "rx11: --tsv does not go with the menus"},
      {{"send", "p.syx", "--tsv"}, "rx11: --tsv does not go with send"},
      {{"list", "--ignore-checksum"}, "rx11: --ignore-checksum does not go with list"},
      {{"--ignore-checksum"}, "rx11: --ignore-checksum does not go with the menus"},
      {{"set", "volume", "3", "--force"}, "rx11: --force does not go with set"},
      {{"restore", "param", "1", "--listen"}, "rx11: --listen does not go with restore"},
      {{"import", "param", "1", "f", "--listen"}, "rx11: --listen does not go with import"},
      {{"probe", "--listen"}, "rx11: --listen does not go with probe"},
      {{"--listen"}, "rx11: --listen does not go with the menus"},
      {{"probe", "--force"}, "rx11: --force does not go with probe"},
      {{"probe", "--description", "x"}, "rx11: --description does not go with probe"},
      {{"probe", "5"}, "rx11: probe: '5' is one argument too many (the channel is given with "
                       "--channel)"},
      {{"probe", "--timeout", "0"}, "rx11: --timeout must be a positive number of seconds, not "
                                    "'0'"},
      {{"clock", "--bpm", "19.9"},
       "rx11: --bpm is a tempo from 20 to 300 with at most one decimal (120.5), not '19.9'"},
      {{"clock", "--bpm", "120.25"},
       "rx11: --bpm is a tempo from 20 to 300 with at most one decimal (120.5), not '120.25'"},
      {{"clock", "--bpm", "300.1"},
       "rx11: --bpm is a tempo from 20 to 300 with at most one decimal (120.5), not '300.1'"},
      {{"clock", "--bpm", "120", "--beats", "0"},
       "rx11: --beats is a number of beats from 1 up, not '0'"},
      {{"clock", "--beats", "4"}, "rx11: --beats goes with clock --bpm only"},
      {{"clock", "--start"}, "rx11: --start goes with clock --bpm only"},
      {{"clock", "--bpm", "120", "--dry-run"},
       "rx11: clock --bpm --dry-run needs --beats, or it would never end"},
      {{"clock", "--bpm", "120", "--pause", "5"}, "rx11: --pause does not go with clock"},
      {{"start", "--bpm", "120"}, "rx11: --bpm does not go with start"},
      {{"set", "volume", "1", "--beats", "2"}, "rx11: --beats does not go with set"},
      {{"apply", "kit.setup", "--setup", "kit.setup"}, "rx11: --setup does not go with apply"},
      {{"monitor", "kit.setup"},
       "rx11: monitor: 'kit.setup' is one argument too many (the channel is given with "
       "--channel)"},
      {{"monitor", "--dry-run"}, "rx11: --dry-run does not go with monitor"},
      {{"start", "--midi-in", "bridge"},
       "rx11: --midi-in does not go with start: it listens to "
       "nothing"},
      {{"clock", "--bpm", "120", "--midi-in", "bridge"},
       "rx11: --midi-in does not go with clock: it listens to nothing"},
      {{"restore", "param", "1", "--midi-in", "bridge"},
       "rx11: --midi-in does not go with restore without --verify: it listens to nothing"},
      {{"list", "--midi-in", "bridge"},
       "rx11: --midi-in does not go with list: it listens to "
       "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramExit e = ExitOf([&] { (void)Resolve(c.args); });
    // 64 is the usual exit status for a wrongly used command, which keeps these refusals apart
    // from 65 for bad data and 66 for a file that cannot be opened.
    EXPECT_EQ(e.status(), 64);
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

TEST(Invocation, InitAndListMidiStandAlone) {
  // Builds argv like Resolve but ends in CheckStandalone, whose result is not looked at: accepted
  // arguments simply come back, and refused ones leave by a ProgramExit.
  const auto check = [](std::initializer_list<const char*> args) {
    std::vector<std::string> storage = {"rx11"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    CheckStandalone(ParseCommandLine(static_cast<int>(storage.size()), argv.data()));
  };
  // These calls carry no expectation, since coming back is the whole result.
  check({"--init", "--file", "B.DAT"});
  check({"--list-midi"});
  check({"-q", "-l"});
  check({"--init", "-q", "--file", "B.DAT"});
  // With neither --init nor --list-midi there is nothing that has to stand alone, so an ordinary
  // command with its option passes.
  check({"list", "--file", "B.DAT"});
  struct Case {
    std::initializer_list<const char*> args;
    std::string message;
  };
  // The refusal names the word that does not fit: with -q beside it, which --list-midi accepts,
  // --file is still the one named. --file goes with --init but not with --list-midi, and the two
  // together have a message of their own, whichever is typed first here.
  const Case cases[] = {
      {{"--init", "list"}, "rx11: --init does not go with 'list'"},
      {{"--init", "5"}, "rx11: --init does not go with '5'"},
      {{"--list-midi", "--init"}, "rx11: --init and --list-midi do not go together"},
      {{"--list-midi", "--file", "x"}, "rx11: --file does not go with --list-midi"},
      {{"--init", "--midi", "sim"}, "rx11: --midi does not go with --init"},
      {{"--list-midi", "--file", "x", "-q"}, "rx11: --file does not go with --list-midi"},
      {{"--list-midi", "--dry-run"}, "rx11: --dry-run does not go with --list-midi"},
      {{"--list-midi", "--midi-in", "x"}, "rx11: --midi-in does not go with --list-midi"},
      {{"--init", "--hex"}, "rx11: --hex does not go with --init"},
      {{"--list-midi", "--tsv"}, "rx11: --tsv does not go with --list-midi"},
      {{"--list-midi", "--ignore-checksum"},
       "rx11: --ignore-checksum does not go with --list-midi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramExit e = ExitOf([&] { check(c.args); });
    EXPECT_EQ(e.status(), 64);
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

}  // namespace
}  // namespace rx11
