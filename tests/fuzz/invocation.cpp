// What a command line asks the program to do, against a model of the commands' contract: the
// input is the arguments, separated by NUL bytes. The command line itself is the parser's (the
// command_line target checks that).

#include "commands/invocation.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/control/settings.h"
#include "fuzz_support.h"
#include "platform/host/command_line.h"
#include "platform/program_exit.h"
#include "platform/text/cp437.h"
#include "platform/text/printable.h"
#include "reference_number.h"
#include "reference_utf8.h"

namespace {

using rx11::Command;
using rx11::CommandLine;
using rx11::Invocation;
using rx11::message::Dump;

// Counts the arguments after the program name. The entry point stops reading once its list holds
// 17 entries, so after the fifteenth NUL the sixteenth argument stays empty and the rest of the
// input is dropped.
constexpr size_t kMostArguments = 16;

// A command's word, the operands it takes after it and the options of some commands only that
// it accepts.
struct Form {
  Command command;
  const char* word;
  std::vector<std::string> operands;  // SETTING: every word that follows
  // The rows of the table fill these by position, so a new flag put between them would shift the
  // meaning of the values that follow.
  bool description, force, timeout, verify, pause, dry_run;
  // The defaults from here on let a row stop early. `clock` goes one value past dry_run to reach
  // this flag, while `list` needs two more falses before it sets tsv.
  bool bpm = false;  // --bpm, and with it --beats and --start
  bool hex = false;  // --hex
  bool tsv = false;  // --tsv
  // No row sets this flag or the two after it. Their member pointers name the option to Takes,
  // which answers from the command's word.
  bool listen = false;
  bool ignore_checksum = false;
  bool setup = false;  // --setup FILE
};

// Built once and kept for the whole run, so FormOf may hand out pointers into it. The order of the
// rows matters: CommandList joins the words in this order, and the resulting message is compared
// letter for letter.
const std::vector<Form>& Forms() {
  static const std::vector<Form> forms = {
      {Command::kList, "list", {}, false, false, false, false, false, false, false, false, true},
      {Command::kExport,
       "export",
       {"KIND", "BANK", "FILE"},
       false,
       true,
       false,
       false,
       false,
       false,
       false,
       true},
      {Command::kImport,
       "import",
       {"KIND", "BANK", "FILE"},
       true,
       true,
       false,
       false,
       false,
       false},
      {Command::kBackup, "backup", {"KIND", "BANK"}, true, true, true, false, false, false},
      {Command::kRestore, "restore", {"KIND", "BANK"}, false, false, true, true, false, false},
      {Command::kReceive,
       "receive",
       {"KIND", "FILE"},
       false,
       true,
       true,
       false,
       false,
       false,
       false,
       true},
      {Command::kSend, "send", {"FILE"}, false, false, false, false, true, true},
      {Command::kSet, "set", {"SETTING"}, false, false, false, false, true, true},
      {Command::kApply, "apply", {"SETUP"}, false, false, false, false, true, true},
      {Command::kStart, "start", {}, false, false, false, false, false, true},
      {Command::kStop, "stop", {}, false, false, false, false, false, true},
      {Command::kContinue, "continue", {}, false, false, false, false, false, true},
      {Command::kBreak, "break", {}, false, false, false, false, false, true},
      {Command::kSong, "song", {"NUMBER"}, false, false, false, false, false, true},
      {Command::kClock, "clock", {}, false, false, false, false, false, true, true},
      {Command::kProbe, "probe", {}, false, false, true, false, false, false},
      {Command::kMonitor, "monitor", {}, false, false, false, false, false, false},
  };
  return forms;
}

// The options of a few commands the table above leaves out: backup and receive --listen, a
// damaged dump taken or sent with --ignore-checksum, monitor --setup.
bool Takes(const Form* form, bool Form::*option) {
  // No form means the menus or an unknown command word, and neither takes these options.
  if (!form) return false;
  const std::string word = form->word;
  if (option == &Form::listen) return word == "backup" || word == "receive";
  if (option == &Form::setup) return word == "monitor";
  if (option == &Form::ignore_checksum) {
    return word == "export" || word == "import" || word == "backup" || word == "restore" ||
           word == "receive" || word == "send";
  }
  return form->*option;
}

// The first word gets no separator, the last gets " and ", the others a comma, which gives "list,
// export, ... probe and monitor". A command added to the table therefore changes the expected text
// of the unknown-command refusal too.
std::string CommandList() {
  std::string list;
  const std::vector<Form>& forms = Forms();
  for (size_t i = 0; i < forms.size(); ++i) {
    list += i == 0 ? "" : i + 1 == forms.size() ? " and " : ", ";
    list += forms[i].word;
  }
  return list;
}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes from 80 hex up become where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Matches the first operand exactly, case included: `List` is not a command, though the KIND
// operand ignores case. Null covers both no operands and a first operand that is no command word;
// the callers tell them apart by cl.operands.
const Form* FormOf(const CommandLine& cl) {
  if (cl.operands.empty()) return nullptr;
  for (const Form& form : Forms()) {
    if (cl.operands.front() == form.word) return &form;
  }
  return nullptr;
}

// Refusals are compared as whole strings, so an argument must be rendered here just as the program
// renders it in its message.
std::string Quoted(const std::string& text) {
  return "'" + rx11::Printable(text) + "'";
}

// Decimal notation as a C++ program reads a double: an optional '-', digits with at most one
// '.' (at least one digit), then optionally 'e' or 'E', a sign and digits. No blanks, no '+',
// no hexadecimal, no infinity or NaN.
bool IsDecimalNotation(const std::string& text) {
  using rx11::fuzz::EndOfDigits;
  using rx11::fuzz::IsDecimalDigit;
  const size_t first = text.empty() || text[0] != '-' ? 0 : 1;
  const size_t whole = EndOfDigits(text, first, IsDecimalDigit);
  size_t digits = whole - first;
  size_t end = whole;
  if (end < text.size() && text[end] == '.') {
    end = EndOfDigits(text, whole + 1, IsDecimalDigit);
    // Adds the digits after the point without the point itself: for "1.25", whole is 1 and end is
    // 4, so 2 are added to the 1 before it. A lone "." leaves the count at zero and is refused,
    // while "5." and ".5" pass.
    digits += end - whole - 1;
  }
  if (digits == 0) return false;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    end = EndOfDigits(text, exponent, IsDecimalDigit);
    // An exponent needs at least one digit, so "1e" and "1e+" are refused.
    if (end == exponent) return false;
  }
  // Anything left over, as in "5s", makes the whole text no number.
  return end == text.size();
}

// What the model expects: every refusal the command line deserves (the program reports one of
// them), and the invocation when there is none.
struct Expected {
  // A set, because one command line can have several faults while the program reports one, and
  // Check asks just whether the reported one is a member.
  std::set<std::string> refusals;
  // Starts from Invocation's own defaults, so a field that no step writes is still compared with
  // its default. After a refusal its contents no longer matter.
  Invocation inv;
  // Kept apart from inv as the seconds typed, since the program's value is a count of clock ticks
  // and is compared with a tolerance. Empty means that Check's default of 5 seconds applies.
  std::optional<double> timeout_seconds;

  // Adds the prefix that the program's message carries, so callers pass the text without it.
  void Refuse(const std::string& message) { refusals.insert("rx11: " + message); }
};

void ExpectOptions(const CommandLine& cl, const Form* form, Expected& e) {
  const std::string who = form ? form->word : "the menus";
  // Each option is judged on its own, so a command line with two misplaced options earns two
  // refusals.
  const auto option = [&](bool given, bool taken, const char* name) {
    if (given && !taken) e.Refuse(std::string(name) + " does not go with " + who);
  };
  option(cl.description.has_value(), form && form->description, "--description");
  option(cl.force, form && form->force, "--force");
  option(cl.timeout.has_value(), form && form->timeout, "--timeout");
  option(cl.verify, form && form->verify, "--verify");
  option(cl.pause.has_value(), form && form->pause, "--pause");
  option(cl.dry_run, form && form->dry_run, "--dry-run");
  option(cl.hex, form && form->hex, "--hex");
  option(cl.tsv, form && form->tsv, "--tsv");
  option(cl.listen, Takes(form, &Form::listen), "--listen");
  option(cl.ignore_checksum, Takes(form, &Form::ignore_checksum), "--ignore-checksum");
  option(cl.setup.has_value(), Takes(form, &Form::setup), "--setup");
  option(cl.bpm.has_value(), form && form->bpm, "--bpm");
  // --beats and --start share the bpm flag. `list --beats 4` is refused here and again in
  // ExpectTempo with another wording, and either message is accepted.
  option(cl.beats.has_value(), form && form->bpm, "--beats");
  option(cl.start, form && form->bpm, "--start");
}

// BPM: digits, then at most a point and one digit, 20.0 to 300.0.
std::optional<int> TempoTenths(const std::string& text) {
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  // Without a point the tenth counts as 0. "120." leaves it empty and "120.55" makes it two digits
  // long, and both are refused below.
  const std::string tenth = point == std::string::npos ? "0" : text.substr(point + 1);
  const auto digits = [](const std::string& t) {
    return !t.empty() &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(whole) || !digits(tenth) || tenth.size() != 1) return std::nullopt;
  // Drops leading zeros, so "000120" counts as three digits. For a text of zeros alone,
  // find_first_not_of gives npos, and std::min turns that into an empty rest instead of letting
  // substr throw.
  const std::string significant =
      whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
  // Four significant digits are beyond 300 anyway, and stopping here keeps a long run of digits
  // from overflowing atoi.
  if (significant.size() > 3) return std::nullopt;
  // "120.5" gives 120 * 10 + 5 = 1205. The "0" in front makes an empty rest read as zero, which
  // the range check then refuses.
  const int tenths = std::atoi(("0" + significant).c_str()) * 10 + (tenth[0] - '0');
  if (tenths < 200 || tenths > 3000) return std::nullopt;
  return tenths;
}

void ExpectTempo(const CommandLine& cl, Expected& e) {
  if (!cl.bpm) {
    if (cl.beats) e.Refuse("--beats goes with clock --bpm only");
    if (cl.start) e.Refuse("--start goes with clock --bpm only");
    return;
  }
  if (const auto tenths = TempoTenths(*cl.bpm)) {
    e.inv.tempo = rx11::Tempo{*tenths};
  } else {
    e.Refuse("--bpm is a tempo from 20 to 300 with at most one decimal (120.5), not " +
             Quoted(*cl.bpm));
  }
  // Records whether a point was typed: "120" and "120.0" give the same 1200 tenths but differ
  // here.
  e.inv.tempo_decimal = cl.bpm->find('.') != std::string::npos;
  if (cl.beats) {
    const rx11::fuzz::ReferenceNumber n = rx11::fuzz::ReferenceArgumentParse(*cl.beats);
    if (n.status != 0 || n.value < 1) {
      e.Refuse("--beats is a number of beats from 1 up, not " + Quoted(*cl.beats));
    } else {
      e.inv.beats = static_cast<uint64_t>(n.value);
    }
  }
  // Reached only with --bpm given, since the function returned earlier without it.
  if (cl.dry_run && !cl.beats)
    e.Refuse("clock --bpm --dry-run needs --beats, or it would never end");
  e.inv.start = cl.start;
}

void ExpectOperand(const std::string& name, const std::string& text, Expected& e) {
  if (name == "KIND") {
    if (Lower(text) == "pattern") {
      e.inv.kind = Dump::kPatternSong;
    } else if (Lower(text) == "param") {
      e.inv.kind = Dump::kParameter;
    } else {
      e.Refuse("KIND must be pattern or param, not " + Quoted(text));
    }
  } else if (name == "BANK") {
    const rx11::fuzz::ReferenceNumber n = rx11::fuzz::ReferenceArgumentParse(text);
    if (n.status != 0 || n.value < 0 || n.value > 9) {
      e.Refuse("BANK must be a number from 0 to 9, not " + Quoted(text));
    } else {
      e.inv.bank = static_cast<uint8_t>(n.value);
    }
  } else if (name == "NUMBER") {
    const rx11::fuzz::ReferenceNumber n = rx11::fuzz::ReferenceArgumentParse(text);
    if (n.status != 0 || n.value < 0 || n.value > 9) {
      // Unlike the other refusals this one shows the text without quotes: "12" ends in "not 12",
      // where BANK would say "not '12'". Only an empty text is shown as a pair of quotes.
      e.Refuse("a song is a number from 0 to 9, not " +
               (text.empty() ? "''" : rx11::Printable(text)));
    } else {
      e.inv.song = static_cast<uint8_t>(n.value);
    }
  } else if (name == "SETUP") {
    e.inv.setup_file = text;
  } else {
    // FILE is what remains. Any text is accepted here, even an empty one.
    e.inv.syx_file = text;
  }
}

// The words of a setting are the settings parser's to judge (its own tests hold it); here they
// are all that follows `set`, and what it says of them is the refusal.
void ExpectSetting(const std::vector<std::string>& words, Expected& e) {
  const rx11::ParsedSetting setting = rx11::ParseSetting(words);
  if (!setting.problem.empty()) e.Refuse(setting.problem);
  e.inv.settings = setting.changes;
}

// A command's operands: exactly as many as it takes; any fault among them may be the one told.
void ExpectOperands(const CommandLine& cl, const Form& form, Expected& e) {
  // Skipping the first operand is valid because a form exists only when that operand matched its
  // word.
  const std::vector<std::string> given(cl.operands.begin() + 1, cl.operands.end());
  std::string usage = form.word;
  for (const std::string& name : form.operands) usage += " " + name;
  // The table says SETUP so that ExpectOperand can store the name in setup_file, but the user sees
  // it as FILE: the usage of `apply` reads "apply FILE".
  const auto name_of = [](const std::string& operand) {
    return operand == "SETUP" ? std::string("FILE") : operand;
  };
  for (const std::string& name : form.operands)
    usage.replace(usage.find(name), name.size(), name_of(name));
  if (given.size() < form.operands.size()) {
    // Names the first operand not given: `export pattern 3` yields "export KIND BANK FILE: FILE is
    // missing". The operands that were given are still judged below, so their faults count as
    // well.
    e.Refuse(usage + ": " + name_of(form.operands[given.size()]) + " is missing");
  }
  // A setting takes any number of words, so it must leave before the check for surplus arguments.
  // With no words at all, the missing operand is the one refusal from here.
  if (!form.operands.empty() && form.operands.back() == "SETTING") {
    if (!given.empty()) ExpectSetting(given, e);
    return;
  }
  if (given.size() > form.operands.size()) {
    // Quotes the first surplus argument: for `backup pattern 3 5` that is '5'.
    e.Refuse(usage + ": " + Quoted(given[form.operands.size()]) +
             " is one argument too many (the channel is given with --channel)");
  }
  for (size_t i = 0; i < given.size() && i < form.operands.size(); ++i) {
    ExpectOperand(form.operands[i], given[i], e);
  }
}

// CHANNEL for the menus (later operands are ignored), or --channel; 1-16 by the number
// conversion; channel 1 when neither is given.
void ExpectChannel(const CommandLine& cl, const Form* form, Expected& e) {
  std::optional<std::string> channel = cl.channel_option;
  // Without a command the first operand is judged as CHANNEL, even when ExpectCommandWord has
  // refused it as an unknown command; both refusals are then allowed. When --channel is given too,
  // the operand replaces it and the option's own value is not judged.
  if (!form && !cl.operands.empty()) {
    if (channel) e.Refuse("the channel is given twice: as CHANNEL and with --channel");
    channel = cl.operands.front();
  }
  if (!channel) return;
  const rx11::fuzz::ReferenceNumber n = rx11::fuzz::ReferenceArgumentParse(*channel);
  if (n.status != 0 || n.value < 1 || n.value > 16) {
    e.Refuse("the system-exclusive channel must be a number from 1 to 16, not " + Quoted(*channel));
  } else {
    // Stored from zero: channel 1 becomes 0 and channel 16 becomes 15.
    e.inv.channel = static_cast<uint8_t>(n.value - 1);
  }
}

// --timeout: a positive number of seconds, a day at most; --pause: 0-60000 ms.
void ExpectTimes(const CommandLine& cl, Expected& e) {
  if (cl.timeout) {
    // The notation is checked first because strtod alone would also take leading blanks,
    // hexadecimal, infinity and NaN.
    const double seconds = IsDecimalNotation(*cl.timeout)
                               ? std::strtod(cl.timeout->c_str(), nullptr)
                               : std::numeric_limits<double>::quiet_NaN();
    // Written as a negated range so that NaN, for which each comparison is false, is refused. The
    // top value, 86400, is still accepted.
    if (!(seconds > 0 && seconds <= 24 * 60 * 60)) {
      e.Refuse("--timeout must be a positive number of seconds, not " + Quoted(*cl.timeout));
    } else {
      e.timeout_seconds = seconds;
    }
  }
  if (cl.pause) {
    const rx11::fuzz::ReferenceNumber n = rx11::fuzz::ReferenceArgumentParse(*cl.pause);
    if (n.status != 0 || n.value < 0 || n.value > 60000) {
      e.Refuse("--pause must be a number of milliseconds from 0 to 60000, not " +
               Quoted(*cl.pause));
    } else {
      e.inv.pause = std::chrono::milliseconds(n.value);
    }
  }
}

// A first argument that is no command word is the menus' CHANNEL when it begins as a number
// does (or is empty), else a command that does not exist.
void ExpectCommandWord(const CommandLine& cl, const Form* form, Expected& e) {
  if (form || cl.operands.empty()) return;
  const std::string& word = cl.operands.front();
  const size_t first = word.find_first_not_of(' ');
  // An empty or all-blank word is not an unknown command; ExpectChannel judges it as a channel.
  if (first == std::string::npos) return;
  const char c = word[first];
  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '$') return;
  e.Refuse("unknown command " + Quoted(word) + "; the commands are " + CommandList());
}

// --midi-in only where the program listens: the menus, backup, receive and restore --verify.
void ExpectMidiIn(const CommandLine& cl, const Form* form, Expected& e) {
  if (!cl.midi_in) return;
  // Stored before the check, which does no harm since inv is compared only when nothing was
  // refused.
  e.inv.midi_in = cl.midi_in;
  const Command command = form ? form->command : Command::kMenus;
  // probe and monitor listen as well. restore does so only with --verify, and its refusal says
  // "without --verify" for that reason.
  const bool listens = command == Command::kMenus || command == Command::kBackup ||
                       command == Command::kReceive || command == Command::kProbe ||
                       command == Command::kMonitor || (command == Command::kRestore && cl.verify);
  if (listens) return;
  e.Refuse(std::string("--midi-in does not go with ") + (form ? form->word : "the menus") +
           (command == Command::kRestore ? " without --verify" : "") + ": it listens to nothing");
}

// The order of the steps hardly matters, as refusals gather in a set. One exception is the half
// second for probe at the end, which must follow ExpectTimes so that it fills in only a timeout
// not given.
Expected Model(const CommandLine& cl) {
  Expected e;
  const Form* form = FormOf(cl);
  ExpectCommandWord(cl, form, e);
  if (form) e.inv.command = form->command;
  ExpectOptions(cl, form, e);
  if (form) ExpectOperands(cl, *form, e);
  ExpectChannel(cl, form, e);
  ExpectTimes(cl, e);
  ExpectTempo(cl, e);
  ExpectMidiIn(cl, FormOf(cl), e);
  if (cl.file) e.inv.bank_file = *cl.file;
  if (cl.description) {
    if (cl.description->empty()) {
      e.Refuse("--description may not be empty: a half with no description counts as empty");
    }
    e.inv.has_description = true;
    // Cut after the conversion, so the limit is 25 bytes of code page 437, not 25 bytes of UTF-8,
    // where one character may take several.
    e.inv.description = rx11::Cp437FromUtf8(*cl.description).substr(0, 25);
  }
  e.inv.force = cl.force;
  e.inv.verify = cl.verify;
  e.inv.quiet = cl.quiet;
  e.inv.dry_run = cl.dry_run;
  e.inv.hex = cl.hex;
  e.inv.tsv = cl.tsv;
  e.inv.listen = cl.listen;
  e.inv.ignore_checksum = cl.ignore_checksum;
  // True for --channel alone; a CHANNEL operand for the menus does not set it.
  e.inv.channel_given = cl.channel_option.has_value();
  if (cl.setup) e.inv.setup_file = *cl.setup;
  // probe waits half a second on each channel unless told otherwise.
  if (form && form->command == Command::kProbe && !e.timeout_seconds) e.timeout_seconds = 0.5;
  return e;
}

// Arguments are shown in hexadecimal within brackets, which keeps empty ones and unprintable bytes
// visible.
std::string Describe(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + rx11::fuzz::Hex(arg) + "] ";
  return text;
}

// Prints some of the fields that Same compares. When both lines of a failure look alike, the
// difference lies in one not printed, such as song, settings or tempo.
std::string Describe(const Invocation& inv) {
  return std::string(rx11::CommandWord(inv.command)) + " channel " + std::to_string(inv.channel) +
         " file '" + rx11::Printable(inv.bank_file) + "' kind " +
         std::to_string(static_cast<int>(inv.kind)) + " bank " + std::to_string(inv.bank) +
         " syx '" + rx11::Printable(inv.syx_file) + "' description " +
         std::to_string(inv.has_description) + " [" + rx11::fuzz::Hex(inv.description) +
         "] flags " + std::to_string(inv.force) + std::to_string(inv.verify) +
         std::to_string(inv.quiet) + std::to_string(inv.hex) + std::to_string(inv.tsv) +
         " timeout " + std::to_string(inv.timeout.count()) + " pause " +
         std::to_string(inv.pause.count());
}

// The duration the program keeps is the number of seconds given, to the clock's tick.
bool TimeoutFits(rx11::Duration timeout, double seconds) {
  // Converts to ticks in floating point without rounding, so the program may round either way and
  // still fit.
  const double ticks =
      std::chrono::duration<double, rx11::Duration::period>(std::chrono::duration<double>(seconds))
          .count();
  // One tick allows for rounding, and the relative part for the error of a double: were a tick a
  // nanosecond, a day would be 8.64e13 ticks and this part about 86.
  return std::fabs(static_cast<double>(timeout.count()) - ticks) <= 1 + ticks * 1e-12;
}

// Leaves out timeout, which TimeoutFits checks. A field added to Invocation goes unchecked until
// it is compared here.
bool Same(const Invocation& a, const Invocation& b) {
  return a.command == b.command && a.channel == b.channel && a.bank_file == b.bank_file &&
         a.kind == b.kind && a.bank == b.bank && a.syx_file == b.syx_file &&
         a.has_description == b.has_description && a.description == b.description &&
         a.force == b.force && a.verify == b.verify && a.quiet == b.quiet && a.pause == b.pause &&
         a.setup_file == b.setup_file && a.settings == b.settings && a.song == b.song &&
         a.dry_run == b.dry_run && a.tempo == b.tempo && a.tempo_decimal == b.tempo_decimal &&
         a.beats == b.beats && a.start == b.start && a.hex == b.hex && a.tsv == b.tsv &&
         a.listen == b.listen && a.ignore_checksum == b.ignore_checksum &&
         a.channel_given == b.channel_given && a.midi_in == b.midi_in;
}

void Check(const std::vector<std::string>& args, const CommandLine& cl) {
  const Expected expected = Model(cl);
  try {
    const Invocation inv = rx11::ResolveInvocation(cl);
    // The call returned, so no refusal may be expected. The message reads the first refusal, which
    // exists only when this check fails.
    RX11_FUZZ_CHECK(expected.refusals.empty(), Describe(args) + " taken, though " +
                                                   rx11::Printable(*expected.refusals.begin()));
    RX11_FUZZ_CHECK(Same(inv, expected.inv), Describe(args) + "\n  resolved " + Describe(inv) +
                                                 "\n  expected " + Describe(expected.inv));
    const double seconds = expected.timeout_seconds.value_or(5);
    RX11_FUZZ_CHECK(TimeoutFits(inv.timeout, seconds),
                    Describe(args) + " timeout " + std::to_string(inv.timeout.count()));
  } catch (const rx11::ProgramExit& e) {
    // Only ProgramExit counts as a refusal; another exception type is not caught here and leaves
    // the function.
    RX11_FUZZ_CHECK(e.status() == rx11::exit_status::kUsage,
                    Describe(args) + " status " + std::to_string(e.status()));
    // The message must equal an expected one in full. If the model expected none, the set is empty
    // and any refusal fails here.
    RX11_FUZZ_CHECK(expected.refusals.count(e.what()) == 1,
                    Describe(args) + " refused: " + rx11::Printable(e.what()));
    RX11_FUZZ_CHECK(rx11::fuzz::IsShowable(e.what()), rx11::fuzz::Hex(std::string(e.what())));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Begins with the program name and one empty argument, so even empty input passes an argument.
  // Each NUL opens a new one: "a", NUL, "b" gives two, and a NUL at the end leaves an empty last
  // one.
  std::vector<std::string> args = {"rx11", ""};
  for (size_t i = 0; i < size && args.size() <= kMostArguments; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must be complete before this loop and
  // must not change while argv is in use.
  for (std::string& arg : args) argv.push_back(arg.data());
  // Ends the array with a null pointer, as main's argv does; it is not part of the count passed
  // on.
  argv.push_back(nullptr);
  const CommandLine cl = rx11::ParseCommandLine(static_cast<int>(args.size()), argv.data());
  // A command line the parser rejects ends here, so the model sees only those that parsed.
  if (cl.error.empty()) Check(args, cl);
  return 0;
}
