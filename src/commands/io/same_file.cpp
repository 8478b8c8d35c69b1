/*
 * Compares two names by the identity of what they lead to or, unless both can be inspected and
 * exist, by their last part and the identity of their folder.
 */
#include "commands/io/same_file.h"

#include "rx11/file_replacement.h"

namespace rx11 {
namespace {

std::string LastPartOf(const std::string& name) {
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0: the whole name.
  return name.substr(name.rfind('/') + 1);
}

// The name `name` leads to once its symbolic links are followed.
std::string Followed(FileSystem& files, const std::string& name) {
  std::string file;
  return files.Resolve(name, file) == 0 ? file : name;
}

}  // namespace

bool SameFile(FileSystem& files, const std::string& a, const std::string& b) {
  FileInfo first;
  FileInfo second;
  const bool both = files.Inspect(a, true, first) == 0 && files.Inspect(b, true, second) == 0 &&
                    first.kind != FileKind::kMissing && second.kind != FileKind::kMissing;
  if (both) return first.id == second.id;
  const std::string fa = Followed(files, a);
  const std::string fb = Followed(files, b);
  if (LastPartOf(fa) != LastPartOf(fb)) return false;
  FileInfo folder_a;
  FileInfo folder_b;
  // Ids make `d/x` and `./d/x` one file, though their folders are spelled differently.
  return files.Inspect(FolderOf(fa), true, folder_a) == 0 &&
         files.Inspect(FolderOf(fb), true, folder_b) == 0 &&
         folder_a.kind == FileKind::kDirectory && folder_a.id == folder_b.id;
}

}  // namespace rx11
