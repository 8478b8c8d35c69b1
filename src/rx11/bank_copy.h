#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/file_system.h"
#include "rx11/bank_file.h"
#include "rx11/file_replacement.h"

namespace rx11 {

// Copies the bank file open as `from`, from its start to its end, into the empty file `to`,
// with bank `bank` replaced by `*replacement` when that is given (the file must then hold that
// bank whole). Returns 0 or the DOS error number of the failure: a read's, or a write's (101
// for a write that takes fewer bytes than given).
int CopyBankFile(FileSystem& files, int from, int to, const BankRecord* replacement, uint8_t bank);

// The new bank file a ReplaceByCopy made.
struct Copied {
  int handle = -1;           // open for reading and writing, locked, the caller's to close
  std::string owner_notice;  // why it has another owner or group; empty if not
};

// Replaces the file `name` (a Replacement, following or replacing symbolic links as `links`
// says) by such a copy of the bank file open as `from`, with its permission bits, owner and
// group. Returns 0 or the DOS error number of the failure, a write's but for a read of `from`;
// `name` is then as it was.
int ReplaceByCopy(FileSystem& files, std::string_view name, Links links, int from,
                  const BankRecord* replacement, uint8_t bank, Copied& copied);

}  // namespace rx11
