#pragma once

#include <string>
#include <string_view>

#include "platform/host/file_system.h"

namespace rx11 {

// A description as a bank keeps it: at most 25 characters of code page 437, as typed at the
// menus. `whole` says whether it is the text as given: nothing cut, no character the code page
// lacks turned into '?' (control characters, a tab among them, count as lacking).
struct KeptDescription {
  std::string cp437;
  bool whole = true;
};
KeptDescription KeepDescription(std::string_view utf8);

// Code page 437 text as the terminal shows it: each byte as its glyph, in UTF-8.
std::string ShownCp437(std::string_view cp437);

// The line that says how a description that could not be kept whole was kept, as the terminal
// shows it: "the description is kept as 'Cafe-Groove ?'".
std::string KeptAsLine(const std::string& cp437);

// The description an import of the file `name` takes when none is given: the name without its
// folder and its extension (a name that is all extension, ".syx", stays whole), or empty where
// the name is no regular file's: standard input, a device, a descriptor (`<(...)` gives
// /dev/fd/63), whose names say nothing of the dump.
std::string DescriptionOfFileName(FileSystem& files, const std::string& name);

}  // namespace rx11
