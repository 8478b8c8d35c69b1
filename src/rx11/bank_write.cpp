#include "rx11/bank_write.h"

#include "rx11/bank_backup.h"
#include "rx11/bank_copy.h"
#include "rx11/file_replacement.h"

namespace rx11 {

namespace {

// The names of the open file `file` but for its .bak: a .bak that is the file itself is a run's
// undo copy (one killed before its write replaced the file), not a name the user keeps.
uint64_t NamesOf(FileSystem& files, std::string_view name, const FileInfo& file) {
  if (file.links > 1 && IsBackupOf(files, name, file)) return file.links - 1;
  return file.links;
}

// The record at its offset through `handle`, a file of `size` bytes, flushed. `begun` says
// whether any byte may have reached the file before a failure.
int WriteAtOffset(FileSystem& files, int handle, uint64_t size, uint8_t bank, const BankRecord& rec,
                  bool& begun) {
  begun = false;
  const uint64_t offset = uint64_t{bank} * kBankRecordSize;
  // A write past the end would leave a hole of zeros before the record.
  if (size < offset + kBankRecordSize) return dos_error::kDiskRead;
  int error = files.Seek(handle, offset);
  if (error != 0) return DosErrorNumber(error, FileOp::kSeek);
  begun = true;
  size_t written = 0;
  error = files.Write(handle, reinterpret_cast<const uint8_t*>(&rec), kBankRecordSize, written);
  if (error != 0) return DosErrorNumber(error, FileOp::kWrite);
  if (written < kBankRecordSize) return dos_error::kDiskWrite;
  error = files.Sync(handle);
  return error != 0 ? DosErrorNumber(error, FileOp::kWrite) : 0;
}

int Replace(FileSystem& files, std::string_view name, int& handle, uint8_t bank,
            const BankRecord& rec, BankWriteResult& result) {
  Copied copied;
  const int number = ReplaceByCopy(files, name, Links::kFollow, handle, &rec, bank, copied);
  if (number != 0) return number;
  // The old version was only read through this handle: its close has nothing to report.
  files.Close(handle);
  handle = copied.handle;
  if (!copied.owner_notice.empty()) result.owner_notices.push_back(copied.owner_notice);
  return 0;
}

}  // namespace

void WriteBankRecord(FileSystem& files, std::string_view name, int& handle, uint8_t bank,
                     const BankRecord& rec, bool& backed_up, BankWriteResult& result) {
  result = BankWriteResult{};
  // The undo copy reads the file and leaves its size as it is.
  FileInfo file;
  const int error = files.InspectOpen(handle, file);
  if (error != 0) {
    result.number = DosErrorNumber(error, FileOp::kWrite);
    return;
  }
  result.links = NamesOf(files, name, file);
  const bool in_place = result.links > 1;
  if (!backed_up) {
    std::string notice;
    result.number = KeepBackup(files, name, handle,
                               in_place ? BackupForm::kCopy : BackupForm::kLinkOrCopy, notice);
    if (!notice.empty()) result.owner_notices.push_back(notice);
    if (result.number != 0) {
      result.at_backup = true;
      return;
    }
    backed_up = true;
  }
  if (!in_place) {
    result.number = Replace(files, name, handle, bank, rec, result);
    return;
  }
  result.number = WriteAtOffset(files, handle, file.size, bank, rec, result.part_written);
  if (result.number == 0) result.part_written = false;
}

}  // namespace rx11
