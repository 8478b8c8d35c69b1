#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/file_system.h"
#include "rx11/bank_file.h"

namespace rx11 {

// How one bank write went, for the caller's messages.
struct BankWriteResult {
  int number = 0;             // 0, or the DOS error number of the failure
  bool at_backup = false;     // the failure was the undo copy's: the file is untouched
  bool part_written = false;  // the failure came inside an in-place write: the file may hold
                              // part of the record, NAME.bak holds it as it was
  uint64_t links = 1;         // the file's names, NAME.bak aside; more than one: in place
  std::vector<std::string> owner_notices;  // why a new file has another owner or group
};

// Writes `rec` as bank `bank` of the bank file `name`, open as `handle` with an exclusive lock
// (the file the name leads to now). Unless `backed_up` (which it then sets) NAME.bak first
// becomes the file as it stands (KeepBackup), and a failure there writes nothing.
//
// A file with one name (its .bak aside) is replaced by a whole new version (ReplaceByCopy), so
// that it holds its old banks or the new ones whatever happens; `handle` is then the new
// version, and a failure leaves the file as it was. A file with more names is written in place,
// so that every name keeps seeing one file and the lock on it keeps holding writers apart: the
// undo copy is then always a copy of its own, flushed before the record is written at its
// offset and flushed, so that a write stopped part-way leaves NAME.bak whole.
void WriteBankRecord(FileSystem& files, std::string_view name, int& handle, uint8_t bank,
                     const BankRecord& rec, bool& backed_up, BankWriteResult& result);

}  // namespace rx11
