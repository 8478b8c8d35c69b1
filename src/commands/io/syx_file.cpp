#include "commands/io/syx_file.h"

#include <cerrno>

#include "commands/io/input_file.h"
#include "platform/program_exit.h"
#include "platform/text/printable.h"
#include "rx11/file_replacement.h"

namespace rx11 {
namespace {

// Far more than the largest file of whole RX11 dumps anyone keeps; a larger one is something
// else.
constexpr size_t kLargestSyxFile = 16 * 1024 * 1024;

[[noreturn]] void Refuse(int status, const std::string& message) {
  Fail(status, "rx11: " + message);
}

// What `name` leads to; a name that cannot be looked at counts as free, for the write to say
// why it fails.
FileInfo Look(FileSystem& files, const std::string& name, bool follow) {
  FileInfo info;
  if (files.Inspect(name, follow, info) != 0) info = FileInfo{};
  return info;
}

int WriteAll(FileSystem& files, int handle, std::span<const uint8_t> bytes) {
  size_t written = 0;
  const int error = files.Write(handle, bytes.data(), bytes.size(), written);
  if (error != 0) return error;
  return written < bytes.size() ? ENOSPC : 0;
}

// CheckSyxFileFree, giving what stands at `name` (its symbolic links followed) for the write.
FileInfo FreeSyxFile(FileSystem& files, const std::string& name, bool replace,
                     const std::string& bank_file) {
  // What --force could never replace is said first, so that no one adds it in vain.
  const FileInfo file = Look(files, name, true);
  if (file.kind == FileKind::kDirectory) {
    Refuse(exit_status::kCannotCreate, "cannot write " + name + ": " + name + " is a directory");
  }
  if (file.kind != FileKind::kMissing && file.kind != FileKind::kRegular) {
    Refuse(exit_status::kCannotCreate, "cannot write " + name + ": " + name +
                                           " is not a regular file; - writes to standard output");
  }
  if (!replace && Look(files, name, false).kind != FileKind::kMissing) {
    Refuse(exit_status::kCannotCreate, name + " exists; --force replaces it");
  }
  const FileInfo bank = Look(files, bank_file, true);
  if (file.kind == FileKind::kRegular && bank.kind == FileKind::kRegular && file.id == bank.id) {
    Refuse(exit_status::kCannotCreate,
           name + " is the bank file; the dump goes into a .syx file of its own");
  }
  return file;
}

}  // namespace

std::vector<uint8_t> ReadSyxFile(FileSystem& files, const std::string& name) {
  return ReadInputFile(files, name, kLargestSyxFile, "any sysex file of an RX11");
}

void CheckSyxFileFree(FileSystem& files, const std::string& name, bool replace,
                      const std::string& bank_file) {
  FreeSyxFile(files, name, replace, bank_file);
}

void WriteSyxFile(FileSystem& files, const std::string& name, std::span<const uint8_t> bytes,
                  bool replace, const std::string& bank_file, std::ostream& notices) {
  const FileInfo old = FreeSyxFile(files, name, replace, bank_file);
  Replacement r;
  int error = BeginReplacement(files, name, Links::kFollow,
                               old.kind == FileKind::kRegular ? &old : nullptr, r);
  if (error != 0) {
    Refuse(error == ENOSPC || error == EIO ? exit_status::kIoError : exit_status::kCannotCreate,
           "cannot create " + name + ": " + OsErrorText(error));
  }
  error = WriteAll(files, r.handle, bytes);
  if (error == 0) error = CommitReplacement(files, r);
  if (error != 0) {
    AbandonReplacement(files, r);
    Refuse(exit_status::kIoError, "cannot write " + name + ": " + OsErrorText(error));
  }
  files.Close(r.handle);
  if (!r.owner_notice.empty()) notices << Printable("rx11: " + r.owner_notice) << "\n";
}

}  // namespace rx11
