#include "rx11/init_file.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/program_exit.h"
#include "rx11/bank_file.h"

namespace rx11 {

namespace {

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
  err << "rx11: cannot " << what << " " << name << ": " << OsErrorText(os_error) << "\n";
  return exit_status::kCannotCreate;
}

}  // namespace

int InitBankFile(FileSystem& files, const std::string& name, std::ostream& out, std::ostream& err) {
  int handle = -1;
  const int create_error = files.CreateNew(name, handle);
  if (create_error != 0) return Refuse(err, "create", name, create_error);
  int error = WriteEmptyBanks(files, handle);
  const int close_error = files.Close(handle);
  if (error == 0) error = close_error;
  if (error != 0) {
    // A file with fewer than ten banks would only fail later, in the dump menu.
    files.Remove(name);
    return Refuse(err, "write", name, error);
  }
  out << "rx11: created " << name << " with ten empty banks\n";
  return exit_status::kOk;
}

}  // namespace rx11
