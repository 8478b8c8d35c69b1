/*
 * Reads a setup file whole and turns its lines into one list of parameter changes. ParseSetup cuts
 * the text into lines and words and passes each non-blank line to ParseSetting; it reports a fault
 * by value, while ReadSetupFile turns a fault or an empty result into the end of the program.
 */
#include "commands/control/setup_file.h"

#include <algorithm>

#include "commands/control/settings.h"
#include "commands/io/input_file.h"
#include "commands/io/standard_streams.h"
#include "platform/program_exit.h"
#include "platform/text/printable.h"

namespace rx11 {
namespace {

// Far more than the settings of a whole RX11 written out many times over, comments and all.
constexpr size_t kLargestSetupFile = 1024 * 1024;

// What some editors put first in a UTF-8 file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The words of one line, its comment left out.
std::vector<std::string> WordsOf(std::string_view line) {
  // Without a '#', find gives npos and substr keeps the whole line. On a commented line the CR
  // goes with the comment; otherwise the next step drops it.
  line = line.substr(0, line.find('#'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    if (IsBlank(line[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

[[noreturn]] void Refuse(int status, const std::string& message) {
  Fail(status, "rx11: " + message);
}

}  // namespace

SetupContents ParseSetup(std::string_view text) {
  SetupContents contents;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  size_t number = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted too, so the number matches the line in the file.
    ++number;
    const size_t end = std::min(text.find('\n'), text.size());
    const std::vector<std::string> words = WordsOf(text.substr(0, end));
    // A last line without a newline has `end` equal to the size; the min keeps the removal within
    // the text and the loop ends.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (words.empty()) continue;
    ParsedSetting setting = ParseSetting(words);
    // Returns a fresh result, dropping the changes of earlier lines, so a file is taken whole or
    // not at all.
    if (!setting.problem.empty()) return {{}, 0, std::move(setting.problem), number};
    contents.changes.insert(contents.changes.end(), setting.changes.begin(), setting.changes.end());
    ++contents.settings;
  }
  return contents;
}

std::vector<ParameterSetting> ReadSetupFile(FileSystem& files, const std::string& name) {
  const std::vector<uint8_t> bytes =
      ReadInputFile(files, name, kLargestSetupFile, "any setup file");
  const std::string shown = Printable(InputName(name));
  const SetupContents setup =
      ParseSetup(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!setup.problem.empty()) {
    Refuse(exit_status::kDataError,
           shown + ":" + std::to_string(setup.line) + ": " + setup.problem);
  }
  if (setup.settings == 0) Refuse(exit_status::kDataError, shown + " holds no setting");
  return setup.changes;
}

}  // namespace rx11
