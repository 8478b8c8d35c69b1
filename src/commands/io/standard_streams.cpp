/*
 * Gives the name `-` its meaning as a stream, and checks and writes standard output. The check and
 * the write each get a handle of their own from OpenOutput and close it, so a command can check
 * early and write much later. Failures end the program inside Fail, so code after a refusal runs
 * only when there was none.
 */
#include "commands/io/standard_streams.h"

#include <cerrno>

#include "platform/program_exit.h"

namespace rx11 {
namespace {

[[noreturn]] void CannotWrite(int error) {
  Fail(exit_status::kIoError, "rx11: cannot write the output: " + OsErrorText(error));
}

[[noreturn]] void Refuse(const std::string& message) {
  Fail(exit_status::kCannotCreate, "rx11: " + message);
}

// A standard output that was closed when the program began is refused, not written into
// whatever took its place.
int OpenOutput(FileSystem& files) {
  int handle = -1;
  const int error = files.OpenStandardOutput(handle);
  if (error == EBADF) Fail(exit_status::kIoError, "rx11: standard output is closed");
  if (error != 0) CannotWrite(error);
  return handle;
}

FileInfo StandardOutput(FileSystem& files) {
  const int handle = OpenOutput(files);
  FileInfo info;
  const int error = files.InspectOpen(handle, info);
  // Closed before the error is looked at, because CannotWrite does not return.
  files.Close(handle);
  if (error != 0) CannotWrite(error);
  return info;
}

}  // namespace

bool IsStandardStream(const std::string& name) {
  return name == "-";
}

std::string InputName(const std::string& name) {
  return IsStandardStream(name) ? "standard input" : name;
}

std::string OutputName(const std::string& name) {
  return IsStandardStream(name) ? "standard output" : name;
}

void CheckStandardOutput(FileSystem& files, bool text, const std::string& bank_file) {
  const FileInfo out = StandardOutput(files);
  if (out.kind == FileKind::kTerminal && !text) {
    Refuse(
        "standard output is a terminal; - writes the dump's bytes into a pipe or a file "
        "(--hex writes them as text)");
  }
  FileInfo bank;
  // Compares ids, not names, so output redirected into the bank file is caught however the file
  // was named. A bank file that cannot be inspected does not cause a refusal here.
  if (out.kind == FileKind::kRegular && files.Inspect(bank_file, true, bank) == 0 &&
      bank.kind == FileKind::kRegular && bank.id == out.id) {
    Refuse("standard output is the bank file; the dump goes into a .syx file of its own");
  }
}

void WriteStandardOutput(FileSystem& files, std::span<const uint8_t> bytes) {
  const int handle = OpenOutput(files);
  size_t written = 0;
  const int error = files.Write(handle, bytes.data(), bytes.size(), written);
  files.Close(handle);
  if (error != 0) CannotWrite(error);
}

}  // namespace rx11
