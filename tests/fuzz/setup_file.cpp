// Setup files against a model of a whole reading. Half the inputs are text as it comes; the
// other half a valid setup file written from the fuzzer's bytes (settings in any case, with
// blanks, tabs, comments and CRs), whose parameter changes the writer knows, with a few bytes
// patched in. Every reading takes each line in order: a file that is read whole gives exactly
// the changes of its lines, every one a value the RX11 takes; one that is refused names the first
// line that is no setting, and gives no change at all.

#include "commands/control/setup_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "commands/control/settings.h"
#include "fuzz_support.h"

namespace {

using rx11::ParameterSetting;
using rx11::fuzz::Input;

// The RX11's names as a user writes them, and how many variations each group has.
const char* const kDrums[] = {"SD1",       "TOM1",   "TOM2",    "BD1",  "HH-OPEN", "RIDE",
                              "COWBELL",   "SHAKER", "SD2",     "TOM3", "TOM4",    "BD2",
                              "HH-CLOSED", "CRASH",  "RIMSHOT", "CLAPS"};
const char* const kGroups[] = {"SD1",     "SD2",     "BD1",     "BD2",  "HH-CLOSED",
                               "HH-OPEN", "COWBELL", "RIMSHOT", "CLAPS"};
const int kVariations[] = {8, 8, 3, 3, 3, 2, 2, 2, 2};
const char* const kSnare[] = {"HEAVY",     "MEDIUM",    "LIGHT",     "HI-TUNE-1",
                              "HI-TUNE-2", "HI-TUNE-3", "HI-TUNE-4", "HI-TUNE-5"};

// Whether the RX11 takes value `v` for parameter `p`: its parameter change table.
bool Takes(ParameterSetting c) {
  const int p = c.parameter;
  const int v = c.value;
  if (p <= 0x0F) return v <= 15;
  if (p <= 0x1F) return v >= 36 && v <= 99;
  if (p <= 0x3F) return v <= 31;
  if (p <= 0x4F) return v >= 1 && v <= 15;
  if (p == 0x73) return v <= 63;
  if (p >= 0x74 && p <= 0x7C) return v < kVariations[p - 0x74];
  if (p == 0x7D) return v == 0;
  if (p == 0x7F) return v <= 63;
  return false;
}

std::string Cased(std::string_view word, Input& in) {
  std::string text(word);
  const uint8_t mask = in.Byte();
  for (size_t i = 0; i < text.size(); ++i) {
    if (mask >> (i % 8) & 1) text[i] = static_cast<char>(std::tolower(text[i]));
  }
  return text;
}

std::string Blanks(Input& in) {
  static const char* const kForms[] = {" ", "  ", "\t", " \t "};
  return kForms[in.Byte() % 4];
}

std::string Number(int value, Input& in) {
  char text[16];
  static const char* const kForms[] = {"$%X", "0x%X", "%d", "%d"};
  std::snprintf(text, sizeof text, kForms[in.Byte() % 4], value);
  return text;
}

// In `lo`-`hi`, from the fuzzer.
int In(int lo, int hi, Input& in) {
  return lo + in.Word() % (hi - lo + 1);
}

// One setting written out, and the changes it stands for.
std::string Setting(Input& in, std::vector<ParameterSetting>& changes) {
  const std::string b = Blanks(in);
  switch (in.Byte() % 5) {
    case 0: {
      static const struct {
        const char* word;
        int base, lo, hi, offset;
      } kSettings[] = {{"channel", 0x00, 1, 16, 1},
                       {"note", 0x10, 36, 99, 0},
                       {"level", 0x20, 0, 31, 0},
                       {"accent", 0x30, 0, 31, 0},
                       {"pan", 0x40, 1, 15, 0}};
      const auto& s = kSettings[in.Byte() % 5];
      const int value = In(s.lo, s.hi, in);
      const int which = in.Byte() % 33;
      std::string drum;
      if (which == 32) {
        drum = "all";
        for (int d = 0; d < 16; ++d)
          changes.push_back({uint8_t(s.base + d), uint8_t(value - s.offset)});
      } else {
        drum = which < 16 ? std::string(1, char('A' + which)) : kDrums[which - 16];
        changes.push_back({uint8_t(s.base + which % 16), uint8_t(value - s.offset)});
      }
      return Cased("drum", in) + b + Cased(drum, in) + b + Cased(s.word, in) + b +
             Number(value, in);
    }
    case 1: {
      const int value = In(0, 63, in);
      changes.push_back({0x73, uint8_t(value)});
      return Cased("volume", in) + b + Number(value, in);
    }
    case 2: {
      const int group = in.Byte() % 9;
      const int variation = in.Byte() % kVariations[group];
      changes.push_back({uint8_t(0x74 + group), uint8_t(variation)});
      const bool by_name = group < 2 && in.Byte() % 2;
      return Cased("instrument", in) + b +
             (in.Byte() % 2 ? Cased(kGroups[group], in) : Number(group + 1, in)) + b +
             (by_name ? Cased(kSnare[variation], in) : Number(variation + 1, in));
    }
    case 3:
      changes.push_back({0x7D, 0});
      return Cased("sysex-available", in);
    default: {
      const int level = In(0, 31, in);
      const bool accented = in.Byte() % 2;
      changes.push_back({0x7F, uint8_t(level + (accented ? 32 : 0))});
      return Cased("metronome", in) + b + Number(level, in) +
             (accented ? b + Cased("accented", in) : "");
    }
  }
}

std::string ValidFile(Input& in, std::vector<ParameterSetting>& changes) {
  std::string text;
  const int lines = 1 + in.Byte() % 12;
  for (int i = 0; i < lines; ++i) {
    const uint8_t form = in.Byte();
    if (form % 7 == 0) {
      std::string comment = in.Text(in.Byte() % 8);
      for (char& c : comment) c = c == '\n' ? ' ' : c;
      text += "# a comment, " + comment + "\n";
    }
    if (form % 5 == 0) text += Blanks(in) + "\n";
    text += (form % 3 == 0 ? Blanks(in) : "") + Setting(in, changes);
    if (form % 4 == 0) text += Blanks(in) + "# " + Cased("the rest", in);
    text += form % 6 == 0 ? "\r\n" : "\n";
  }
  return text;
}

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// Line `index` (from 0) read on its own, as the file's reading must read it: a byte order mark
// is the file's own only before its first line, so a later line is read after a line end.
rx11::SetupContents LineAlone(const std::string& line, size_t index) {
  return rx11::ParseSetup(index == 0 ? line : "\n" + line);
}

void CheckWholeReading(const std::string& text) {
  const rx11::SetupContents setup = rx11::ParseSetup(text);
  const std::vector<std::string> lines = LinesOf(text);
  if (!setup.problem.empty()) {
    RX11_FUZZ_CHECK(setup.changes.empty(), "a refused file gave changes");
    RX11_FUZZ_CHECK(setup.line >= 1 && setup.line <= lines.size(),
                    "line " + std::to_string(setup.line) + " of " + std::to_string(lines.size()));
    for (size_t i = 0; i + 1 < setup.line; ++i) {
      RX11_FUZZ_CHECK(LineAlone(lines[i], i).problem.empty(),
                      "line " + std::to_string(i + 1) + " is refused alone but not first");
    }
    const rx11::SetupContents bad = LineAlone(lines[setup.line - 1], setup.line - 1);
    RX11_FUZZ_CHECK(bad.problem == setup.problem, bad.problem + " | " + setup.problem);
    return;
  }
  std::vector<ParameterSetting> expected;
  size_t settings = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const rx11::SetupContents alone = LineAlone(lines[i], i);
    RX11_FUZZ_CHECK(alone.problem.empty(), "a line of a file read whole is refused alone");
    expected.insert(expected.end(), alone.changes.begin(), alone.changes.end());
    settings += alone.settings;
  }
  RX11_FUZZ_CHECK(setup.changes == expected, "the changes are not those of the lines in order");
  RX11_FUZZ_CHECK(setup.settings == settings, "settings counted wrongly");
  for (const ParameterSetting& c : setup.changes) {
    RX11_FUZZ_CHECK(Takes(c), "a change the RX11 does not take: " + std::to_string(c.parameter) +
                                  " " + std::to_string(c.value));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  if (in.Byte() % 2 == 0) {
    CheckWholeReading(in.Text(in.Left()));
    return 0;
  }
  std::vector<ParameterSetting> changes;
  std::string text = ValidFile(in, changes);
  const rx11::SetupContents setup = rx11::ParseSetup(text);
  RX11_FUZZ_CHECK(setup.problem.empty(), "a valid file refused: " + setup.problem + " in\n" + text);
  RX11_FUZZ_CHECK(setup.changes == changes, "a valid file read wrongly:\n" + text);
  const int patches = in.Byte() % 4;
  for (int i = 0; i < patches && !text.empty(); ++i)
    text[in.Word() % text.size()] = char(in.Byte());
  CheckWholeReading(text);
  return 0;
}
