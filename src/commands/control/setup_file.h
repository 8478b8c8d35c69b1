#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/file_system.h"
#include "rx11/parameters.h"

namespace rx11 {

// A setup file: text, one setting a line (as `rx11 set` takes it), `#` to the end of a line a
// comment, blank lines ignored; tabs count as blanks and a CR before a line end is ignored, as
// is a UTF-8 byte order mark that begins the text.
// `changes` are the parameter changes of every setting in file order. Where a line is no
// setting, `problem` says why and `line` is its number (from 1), and `changes` is empty;
// `settings` counts the lines that are settings.
struct SetupContents {
  std::vector<ParameterSetting> changes;
  size_t settings = 0;
  std::string problem;
  size_t line = 0;
};
SetupContents ParseSetup(std::string_view text);

// The setup file `name` (`-`: standard input), read whole (ReadInputFile, which ends the
// program where it cannot be had) and checked before anything is sent. A line that is no
// setting (`rx11: FILE:LINE: REASON`, the first such line) or a file with no setting ends the
// program with exit_status::kDataError.
std::vector<ParameterSetting> ReadSetupFile(FileSystem& files, const std::string& name);

}  // namespace rx11
