#include "commands/io/input_file.h"

#include <algorithm>
#include <cerrno>

#include "commands/io/standard_streams.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

// A stream's first piece: a pipe's page, more than a parameter dump or a setup file of a few
// lines.
constexpr size_t kFirstPiece = 4096;
constexpr size_t kMiB = 1024 * 1024;

[[noreturn]] void Refuse(int status, const std::string& message) {
  Fail(status, "rx11: " + message);
}

std::string SizeText(size_t bytes) {
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

[[noreturn]] void OpenRefused(FileSystem& files, const std::string& name, int error) {
  const std::string shown = InputName(name);
  if (error == ENOENT) Refuse(exit_status::kNoInput, "there is no " + shown);
  if (error == EBADF && IsStandardStream(name)) {
    Refuse(exit_status::kNoInput, "standard input is closed");
  }
  FileInfo there;
  if (error == EACCES && !IsStandardStream(name) && files.Inspect(name, true, there) == 0 &&
      there.kind == FileKind::kOther) {
    Refuse(exit_status::kNoInput,
           "cannot read " + shown + ": " + shown + " is not a file or a pipe");
  }
  Refuse(exit_status::kNoInput, "cannot read " + shown + ": " + OsErrorText(error));
}

// The first piece: the whole of a regular file and one byte more, which finds its end.
size_t FirstPiece(const FileInfo& info, size_t limit) {
  if (info.kind != FileKind::kRegular) return kFirstPiece;
  return static_cast<size_t>(std::min<uint64_t>(info.size, limit)) + 1;
}

// Reads until the end or more than `limit` bytes; each piece after the first as large as what
// came before it.
int ReadAll(FileSystem& files, int handle, size_t piece, size_t limit,
            std::vector<uint8_t>& bytes) {
  for (;;) {
    const size_t start = bytes.size();
    bytes.resize(start + piece);
    size_t got = 0;
    const int error = files.Read(handle, bytes.data() + start, piece, got);
    bytes.resize(start + got);
    if (error != 0 || got < piece || bytes.size() > limit) return error;
    piece = std::min(bytes.size(), limit + 1 - bytes.size());
  }
}

}  // namespace

std::vector<uint8_t> ReadInputFile(FileSystem& files, const std::string& name, size_t limit,
                                   const std::string& larger_than) {
  int handle = -1;
  const int opened =
      IsStandardStream(name) ? files.OpenStandardInput(handle) : files.OpenInput(name, handle);
  if (opened != 0) OpenRefused(files, name, opened);
  FileInfo info;
  if (files.InspectOpen(handle, info) != 0) info = FileInfo{};
  if (info.kind == FileKind::kTerminal) {
    files.Close(handle);
    Refuse(exit_status::kNoInput,
           "standard input is a terminal; - reads a file piped or redirected into rx11");
  }
  std::vector<uint8_t> bytes;
  // A regular file too large is told by its size, unread.
  const int error = info.kind == FileKind::kRegular && info.size > limit
                        ? 0
                        : ReadAll(files, handle, FirstPiece(info, limit), limit, bytes);
  files.Close(handle);
  const std::string shown = InputName(name);
  if (error != 0) Refuse(exit_status::kIoError, "cannot read " + shown + ": " + OsErrorText(error));
  if (bytes.size() > limit || info.size > limit) {
    Refuse(exit_status::kDataError,
           shown + " is larger than " + larger_than + " (more than " + SizeText(limit) + ")");
  }
  return bytes;
}

}  // namespace rx11
