#include "commands/bank/description.h"

#include "commands/io/standard_streams.h"
#include "platform/text/cp437.h"
#include "platform/text/utf8.h"
#include "rx11/bank_file.h"

namespace rx11 {
namespace {

// Names under these folders are devices' and descriptors', not files a user named.
bool IsSystemName(const std::string& name) {
  return name.starts_with("/dev/") || name.starts_with("/proc/");
}

}  // namespace

KeptDescription KeepDescription(std::string_view utf8) {
  KeptDescription kept{Cp437FromUtf8(utf8), true};
  // '?' given stays '?'; one more than the text holds came from a character the code page lacks.
  size_t asked = 0;
  for (char c : utf8) asked += c == '?';
  size_t got = 0;
  for (char c : kept.cp437) got += c == '?';
  kept.whole = got == asked;
  if (kept.cp437.size() > kDescriptionLength) {
    kept.cp437.resize(kDescriptionLength);
    kept.whole = false;
  }
  return kept;
}

std::string ShownCp437(std::string_view cp437) {
  std::string shown;
  for (char c : cp437) AppendUtf8(Cp437Glyph(static_cast<uint8_t>(c)), shown);
  return shown;
}

std::string KeptAsLine(const std::string& cp437) {
  return "the description is kept as '" + ShownCp437(cp437) + "'";
}

std::string DescriptionOfFileName(FileSystem& files, const std::string& name) {
  FileInfo info;
  if (IsStandardStream(name) || IsSystemName(name) || files.Inspect(name, true, info) != 0 ||
      info.kind != FileKind::kRegular) {
    return "";
  }
  std::string base = name.substr(name.rfind('/') + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

}  // namespace rx11
