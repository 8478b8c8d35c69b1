/*
 * Turns the parsed command line into an Invocation, or ends the program with a usage message. The
 * kForms table drives it: ResolveInvocation finds the row for the first operand, CheckOptions
 * compares the given options with the row's bits, and TakeOperands converts the remaining operands
 * by kind. With no row the invocation is for the menus and the first operand is their channel. The
 * checks that depend on several values, such as tempo with dry run or --midi-in with a command
 * that does not listen, come after those values are stored. CheckStandalone covers the two modes
 * that run without a command.
 */
#include "commands/invocation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "commands/bank/description.h"
#include "commands/control/settings.h"
#include "console/argument_number.h"
#include "platform/program_exit.h"
#include "platform/text/cp437.h"
#include "platform/text/printable.h"
#include "rx11/bank_file.h"
#include "rx11/channel_argument.h"

namespace rx11 {
namespace {

// Each value needs a name in NameOf and a conversion in TakeOperands. Both file kinds are shown as
// FILE but are stored in different fields.
enum class Operand { kKind, kBank, kFile, kSetupFile, kSong, kSetting };

const char* NameOf(Operand operand) {
  switch (operand) {
    case Operand::kKind:
      return "KIND";
    case Operand::kBank:
      return "BANK";
    case Operand::kSong:
      return "NUMBER";
    case Operand::kSetting:
      return "SETTING";
    case Operand::kFile:
    case Operand::kSetupFile:
      break;
  }
  return "FILE";
}

// The options that only some commands take.
enum Option : unsigned {
  // Each option is one bit, so a row can join several with | and CheckOptions can test one with &.
  // --bpm, --beats and --start share kBpm.
  kDescription = 1 << 0,
  kForce = 1 << 1,
  kTimeout = 1 << 2,
  kVerify = 1 << 3,
  kPause = 1 << 4,
  kDryRun = 1 << 5,
  kBpm = 1 << 6,
  kHex = 1 << 7,
  kTsv = 1 << 8,
  kListen = 1 << 9,
  kIgnoreChecksum = 1 << 10,
  kSetup = 1 << 11,
};

// What each command takes after its word (a SETTING is all the words that follow), and which
// of the options that belong to some commands only it accepts.
struct CommandForm {
  Command command;
  const char* word;
  std::initializer_list<Operand> operands;
  unsigned options;
};

using enum Operand;
// The order of the rows is the order in which CommandWords lists the commands. The menus have no
// row, so a search that finds nothing stands for them.
const CommandForm kForms[] = {
    {Command::kList, "list", {}, kTsv},
    {Command::kExport, "export", {kKind, kBank, kFile}, kForce | kHex | kIgnoreChecksum},
    {Command::kImport, "import", {kKind, kBank, kFile}, kDescription | kForce | kIgnoreChecksum},
    {Command::kBackup,
     "backup",
     {kKind, kBank},
     kDescription | kForce | kTimeout | kListen | kIgnoreChecksum},
    {Command::kRestore, "restore", {kKind, kBank}, kTimeout | kVerify | kIgnoreChecksum},
    {Command::kReceive,
     "receive",
     {kKind, kFile},
     kForce | kTimeout | kHex | kListen | kIgnoreChecksum},
    {Command::kSend, "send", {kFile}, kPause | kDryRun | kIgnoreChecksum},
    {Command::kSet, "set", {kSetting}, kPause | kDryRun},
    {Command::kApply, "apply", {kSetupFile}, kPause | kDryRun},
    {Command::kStart, "start", {}, kDryRun},
    {Command::kStop, "stop", {}, kDryRun},
    {Command::kContinue, "continue", {}, kDryRun},
    {Command::kBreak, "break", {}, kDryRun},
    {Command::kSong, "song", {kSong}, kDryRun},
    {Command::kClock, "clock", {}, kDryRun | kBpm},
    {Command::kProbe, "probe", {}, kTimeout},
    {Command::kMonitor, "monitor", {}, kSetup},
};

// The most a --timeout may be: a day; a reply that takes longer will not come.
constexpr double kLongestTimeout = 24 * 60 * 60;
constexpr int32_t kLongestPauseMs = 60 * 1000;

[[noreturn]] void Refuse(const std::string& message) {
  Fail(exit_status::kUsage, "rx11: " + message);
}

std::string Quoted(const std::string& text) {
  std::string quoted(1, '\'');
  quoted += Printable(text);
  quoted += '\'';
  return quoted;
}

// Command words must match exactly, case included, unlike KIND, which SameWord compares in any
// case.
const CommandForm* FormOf(const std::string& word) {
  auto form = std::find_if(std::begin(kForms), std::end(kForms),
                           [&word](const CommandForm& f) { return word == f.word; });
  return form == std::end(kForms) ? nullptr : form;
}

// "export KIND BANK FILE"
std::string Usage(const CommandForm& form) {
  std::string usage = form.word;
  for (Operand operand : form.operands) usage += std::string(" ") + NameOf(operand);
  return usage;
}

// Only the typed text is lowered, so `word` must be given in lower case. The two lengths must
// agree as well.
bool SameWord(const std::string& text, std::string_view word) {
  return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char t, char w) {
    return std::tolower(static_cast<unsigned char>(t)) == w;
  });
}

message::Dump KindOf(const std::string& text) {
  if (SameWord(text, "pattern")) return message::Dump::kPatternSong;
  if (SameWord(text, "param")) return message::Dump::kParameter;
  Refuse("KIND must be pattern or param, not " + Quoted(text));
}

uint8_t BankOf(const std::string& text) {
  int32_t value = 0;
  if (ParseArgumentNumber(text, value) != 0 || value < 0 || value > 9) {
    Refuse("BANK must be a number from 0 to 9, not " + Quoted(text));
  }
  return static_cast<uint8_t>(value);
}

Duration TimeoutOf(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  // from_chars must use up the whole text: "2.5" passes, while "2.5s" stops early and is refused.
  // It can also accept "inf" and "nan", which the isfinite test turns away.
  const auto [stop, error] = std::from_chars(text.data(), end, seconds);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(seconds) ||
      seconds <= 0 || seconds > kLongestTimeout) {
    Refuse("--timeout must be a positive number of seconds, not " + Quoted(text));
  }
  // The cast cuts off whatever is finer than one tick of Duration.
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

Duration PauseOf(const std::string& text) {
  int32_t value = 0;
  if (ParseArgumentNumber(text, value) != 0 || value < 0 || value > kLongestPauseMs) {
    Refuse("--pause must be a number of milliseconds from 0 to 60000, not " + Quoted(text));
  }
  return std::chrono::milliseconds(value);
}

uint8_t SongOf(const std::string& text) {
  int32_t value = 0;
  // Tested before the narrowing to a byte, which would otherwise turn 256 into 0.
  if (ParseArgumentNumber(text, value) != 0 || value < 0 || value > 9) {
    Refuse("a song is a number from 0 to 9, not " + (text.empty() ? "''" : Printable(text)));
  }
  return static_cast<uint8_t>(value);
}

// Takes all the words of a setting at once; the problem text from ParseSetting becomes the usage
// message as it stands.
std::vector<ParameterSetting> SettingOf(std::span<const std::string> words) {
  ParsedSetting setting = ParseSetting(words);
  if (!setting.problem.empty()) Refuse(setting.problem);
  return std::move(setting.changes);
}

// Options that only some commands take are refused elsewhere rather than ignored, so that a
// mistyped command line never does something other than what it says.
void CheckOptions(const CommandLine& cl, const CommandForm* form, const std::string& who) {
  // An option that belongs to some commands needs an entry here as well as a bit in the rows;
  // without the entry it would be accepted and ignored.
  const struct {
    bool given;
    Option option;
    const char* name;
  } options[] = {
      {cl.description.has_value(), kDescription, "--description"},
      {cl.force, kForce, "--force"},
      {cl.timeout.has_value(), kTimeout, "--timeout"},
      {cl.verify, kVerify, "--verify"},
      {cl.listen, kListen, "--listen"},
      {cl.pause.has_value(), kPause, "--pause"},
      {cl.dry_run, kDryRun, "--dry-run"},
      {cl.hex, kHex, "--hex"},
      {cl.tsv, kTsv, "--tsv"},
      {cl.ignore_checksum, kIgnoreChecksum, "--ignore-checksum"},
      {cl.bpm.has_value(), kBpm, "--bpm"},
      {cl.beats.has_value(), kBpm, "--beats"},
      {cl.start, kBpm, "--start"},
      {cl.setup.has_value(), kSetup, "--setup"},
  };
  // The menus take none of the options listed, so with no form each one that was given is refused.
  const unsigned taken = form ? form->options : 0;
  for (const auto& o : options) {
    if (o.given && !(taken & o.option)) Refuse(std::string(o.name) + " does not go with " + who);
  }
}

// --beats and --start belong to the tempo clock, and a dry run of it must end.
void TakeTempo(const CommandLine& cl, Invocation& inv) {
  if (!cl.bpm) {
    // CheckOptions has already refused these two with other commands, so what is caught here is a
    // plain `clock` without --bpm. If both were given, --beats is the one named.
    if (cl.beats || cl.start)
      Refuse(std::string(cl.beats ? "--beats" : "--start") + " goes with clock --bpm only");
    return;
  }
  inv.tempo = ParseTempo(*cl.bpm);
  if (!inv.tempo) {
    Refuse("--bpm is a tempo from 20 to 300 with at most one decimal (120.5), not " +
           Quoted(*cl.bpm));
  }
  // Records how the tempo was typed, not its value: 120.0 sets it and 120 does not.
  inv.tempo_decimal = cl.bpm->find('.') != std::string::npos;
  if (cl.beats) {
    int32_t beats = 0;
    if (ParseArgumentNumber(*cl.beats, beats) != 0 || beats < 1) {
      Refuse("--beats is a number of beats from 1 up, not " + Quoted(*cl.beats));
    }
    // Widened to 64 bits because the count is later multiplied by the clocks in a beat: the
    // largest value accepted, 2147483647, would overflow 32 bits at 24 clocks each.
    inv.beats = static_cast<uint64_t>(beats);
  }
  // Depends on the beats having been stored just above, so it has to follow them.
  if (cl.dry_run && !inv.beats)
    Refuse("clock --bpm --dry-run needs --beats, or it would never end");
  inv.start = cl.start;
}

void TakeOperands(const CommandForm& form, const std::vector<std::string>& given, Invocation& inv) {
  const std::vector<Operand> wanted(form.operands);
  if (given.size() < wanted.size()) {
    // The number of operands given is the index of the first one lacking: `export pattern` gives
    // one, so wanted[1], BANK, is named.
    Refuse(Usage(form) + ": " + NameOf(wanted[given.size()]) + " is missing");
  }
  // A SETTING takes all the remaining words, so it has to be the last operand of its row. Its own
  // parser then refuses surplus words.
  const bool takes_the_rest = !wanted.empty() && wanted.back() == kSetting;
  if (given.size() > wanted.size() && !takes_the_rest) {
    Refuse(Usage(form) + ": " + Quoted(given[wanted.size()]) +
           " is one argument too many (the channel is given with --channel)");
  }
  // Operands are converted from left to right, so where several are wrong the first is the one
  // reported.
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] == kKind) inv.kind = KindOf(given[i]);
    if (wanted[i] == kBank) inv.bank = BankOf(given[i]);
    if (wanted[i] == kFile) inv.syx_file = given[i];
    if (wanted[i] == kSetupFile) inv.setup_file = given[i];
    if (wanted[i] == kSong) inv.song = SongOf(given[i]);
    if (wanted[i] == kSetting) inv.settings = SettingOf(std::span(given).subspan(i));
  }
}

// "list, export, ... and clock"
std::string CommandWords() {
  std::string words;
  for (const CommandForm& f : kForms) {
    // The last row is recognised by its address, so the loop must take the rows by reference and
    // not by copy.
    if (!words.empty()) words += &f == std::end(kForms) - 1 ? " and " : ", ";
    words += f.word;
  }
  return words;
}

// Whether `text` was meant as a number, right or wrong: empty, or beginning (after blanks) as
// the number conversion's numbers begin.
bool LooksLikeNumber(const std::string& text) {
  // Blanks in front are skipped: " 5" counts as a number, and so does "-x", which then fails as a
  // channel and not as an unknown command.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return true;
  const char c = text[first];
  return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '$';
}

// The menus' CHANNEL is the first argument when it is a number; a word there was meant as a
// command.
void CheckCommandWord(const std::vector<std::string>& operands) {
  // Three cases pass: no operand, a known command word, and something like a number, which
  // ResolveInvocation takes as the channel.
  if (operands.empty() || FormOf(operands.front()) || LooksLikeNumber(operands.front())) return;
  Refuse("unknown command " + Quoted(operands.front()) + "; the commands are " + CommandWords());
}

}  // namespace

// For an ordinary command line this returns at once. Otherwise one of the two modes was asked for,
// and operands and the options listed below are refused.
void CheckStandalone(const CommandLine& cl) {
  if (!cl.init && !cl.list_midi) return;
  const char* mode = cl.init ? "--init" : "--list-midi";
  if (cl.init && cl.list_midi) Refuse("--init and --list-midi do not go together");
  if (!cl.operands.empty())
    Refuse(std::string(mode) + " does not go with " + Quoted(cl.operands.front()));
  // -q goes with both: it silences --init's line, and --list-midi prints nothing but its list.
  const struct {
    bool given;
    const char* name;
    // True for an option that --init accepts; --list-midi accepts none of those listed. A new
    // command-line option needs an entry here too, or both modes would let it pass unnoticed.
    bool with_init;
  } options[] = {
      {cl.midi.has_value(), "--midi", false},
      {cl.midi_in.has_value(), "--midi-in", false},
      {cl.midi_log.has_value(), "--midi-log", false},
      {cl.channel_option.has_value(), "--channel", false},
      {cl.file.has_value(), "--file", true},
      {cl.description.has_value(), "--description", false},
      {cl.timeout.has_value(), "--timeout", false},
      {cl.pause.has_value(), "--pause", false},
      {cl.force, "--force", false},
      {cl.verify, "--verify", false},
      {cl.listen, "--listen", false},
      {cl.dry_run, "--dry-run", false},
      {cl.hex, "--hex", false},
      {cl.tsv, "--tsv", false},
      {cl.ignore_checksum, "--ignore-checksum", false},
      {cl.bpm.has_value(), "--bpm", false},
      {cl.beats.has_value(), "--beats", false},
      {cl.start, "--start", false},
      {cl.setup.has_value(), "--setup", false},
  };
  for (const auto& o : options) {
    if (o.given && !(cl.init && o.with_init))
      Refuse(std::string(o.name) + " does not go with " + mode);
  }
}

// Fields are filled in an order that later steps rely on: the command before its default timeout,
// and the command and `verify` before the --midi-in check. Each refusal ends the program, so a
// returned invocation has passed all the checks.
Invocation ResolveInvocation(const CommandLine& cl) {
  Invocation inv;
  // Comes first so that a mistyped command is reported as unknown, and not as an option that does
  // not go with the menus.
  CheckCommandWord(cl.operands);
  const CommandForm* form = cl.operands.empty() ? nullptr : FormOf(cl.operands.front());
  CheckOptions(cl, form, form ? form->word : "the menus");
  std::optional<std::string> channel = cl.channel_option;
  if (form) {
    inv.command = form->command;
    TakeOperands(*form, std::vector<std::string>(cl.operands.begin() + 1, cl.operands.end()), inv);
  } else if (!cl.operands.empty()) {
    // A channel can come from the operand or the option; giving both is refused even when they
    // agree.
    if (channel) Refuse("the channel is given twice: as CHANNEL and with --channel");
    channel = cl.operands.front();
  }
  inv.channel = SysExChannelArgument(channel);
  // Set for --channel alone; a channel given as the menus' first argument leaves it false.
  inv.channel_given = cl.channel_option.has_value();
  if (cl.file) inv.bank_file = *cl.file;
  if (cl.description) {
    // A half whose description is empty is an empty half, which the next import or backup
    // would replace without --force.
    if (cl.description->empty()) {
      Refuse("--description may not be empty: a half with no description counts as empty");
    }
    const KeptDescription kept = KeepDescription(*cl.description);
    // `has_description` tells whether one was given, and `description_whole` carries over whether
    // KeepDescription kept all of it.
    inv.has_description = true;
    inv.description = kept.cp437;
    inv.description_whole = kept.whole;
  }
  // The probe has its own default, set before --timeout is looked at so that an option given by
  // the user replaces it.
  if (inv.command == Command::kProbe) inv.timeout = kProbeTimeout;
  if (cl.timeout) inv.timeout = TimeoutOf(*cl.timeout);
  if (cl.pause) inv.pause = PauseOf(*cl.pause);
  TakeTempo(cl, inv);
  inv.force = cl.force;
  inv.verify = cl.verify;
  inv.listen = cl.listen;
  inv.ignore_checksum = cl.ignore_checksum;
  inv.dry_run = cl.dry_run;
  inv.hex = cl.hex;
  inv.tsv = cl.tsv;
  inv.quiet = cl.quiet;
  // Shares its field with the operand of `apply`. The two cannot meet, because the monitor alone
  // accepts --setup and it takes no operands.
  if (cl.setup) inv.setup_file = *cl.setup;
  inv.midi_in = cl.midi_in;
  // ListensToMidi reads `command` and `verify`, so both must be stored by now. A restore listens
  // only when it verifies, hence the extra words in its message.
  if (inv.midi_in && !ListensToMidi(inv)) {
    Refuse(std::string("--midi-in does not go with ") + CommandWord(inv.command) +
           (inv.command == Command::kRestore ? " without --verify" : "") +
           ": it listens to nothing");
  }
  return inv;
}

// A command without a case counts as not listening, so a new one that reads MIDI must be added
// here or --midi-in will be refused for it.
bool ListensToMidi(const Invocation& inv) {
  switch (inv.command) {
    case Command::kMenus:
    case Command::kBackup:
    case Command::kReceive:
    case Command::kProbe:
    case Command::kMonitor:
      return true;
    case Command::kRestore:
      return inv.verify;
    default:
      return false;
  }
}

// Works the other way round from ListensToMidi: a command without a case counts as sending. A
// backup or receive sends unless it was told just to listen, and `dry_run` plays no part in the
// answer.
bool SendsMidi(const Invocation& inv) {
  switch (inv.command) {
    case Command::kList:
    case Command::kExport:
    case Command::kImport:
    case Command::kMonitor:
      return false;
    case Command::kBackup:
    case Command::kReceive:
      return !inv.listen;
    default:
      return true;
  }
}

// The pointer is to the table's own text, so the caller has nothing to free. A command with no
// row, such as kMenus, gets the closing phrase.
const char* CommandWord(Command command) {
  for (const CommandForm& form : kForms) {
    if (form.command == command) return form.word;
  }
  return "the menus";
}

}  // namespace rx11
