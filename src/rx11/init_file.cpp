#include "rx11/init_file.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/program_exit.h"
#include "platform/text/printable.h"
#include "rx11/bank_file.h"
#include "rx11/file_replacement.h"

namespace rx11 {

namespace {

// rw-rw-rw- less the umask, as the user's programs make a file.
constexpr uint32_t kNewFileBits = 0666;

// Writes ten records whose bytes, description lengths included, are all zero: ten empty
// banks. Returns 0 or the operating system's error number.
int WriteEmptyBanks(FileSystem& files, int handle) {
  const std::array<uint8_t, kBankRecordSize> empty{};
  for (uint8_t bank = 0; bank < kBankCount; ++bank) {
    size_t written = 0;
    const int error = files.Write(handle, empty.data(), empty.size(), written);
    if (error != 0) return error;
    if (written < empty.size()) return ENOSPC;
  }
  return files.Sync(handle);
}

int Refuse(std::ostream& err, const char* what, const std::string& name, int os_error) {
  err << Printable("rx11: cannot " + std::string(what) + " " + name + ": " + OsErrorText(os_error))
      << "\n";
  return exit_status::kCannotCreate;
}

// Returns 0 or the operating system's error number; EEXIST when something has the name.
int CheckFree(FileSystem& files, const std::string& name) {
  FileInfo there;
  const int error = files.Inspect(name, false, there);
  if (error != 0) return error;
  return there.kind == FileKind::kMissing ? 0 : EEXIST;
}

// The ten banks written and flushed under a name of their own, which then becomes `name` too;
// a link, unlike a rename, never takes a name that something has. Returns 0 or the operating
// system's error number, with `what` the step that failed.
int MakeFile(FileSystem& files, const std::string& name, const char*& what) {
  std::string temp;
  int handle = -1;
  what = "create";
  int error = CreateTemp(files, name, kNewFileBits, temp, handle);
  if (error != 0) return error;
  what = "write";
  error = WriteEmptyBanks(files, handle);
  const int close_error = files.Close(handle);
  if (error == 0) error = close_error;
  if (error == 0) {
    what = "create";
    error = files.Link(temp, name);
  }
  files.Remove(temp);
  if (error != 0) return error;
  what = "write";
  error = files.SyncDirectory(FolderOf(name));
  if (error != 0) files.Remove(name);
  return error;
}

}  // namespace

int InitBankFile(FileSystem& files, const std::string& name, std::ostream& out, std::ostream& err) {
  const int taken = CheckFree(files, name);
  if (taken != 0) return Refuse(err, "create", name, taken);
  RemoveLeftovers(files, name, nullptr);
  const char* what = "create";
  const int error = MakeFile(files, name, what);
  if (error != 0) return Refuse(err, what, name, error);
  out << Printable("rx11: created " + name + " with ten empty banks") << "\n";
  return exit_status::kOk;
}

}  // namespace rx11
