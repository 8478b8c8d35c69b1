/*
 * Holds a bank file for one command: it takes a lock on a separate file, opens the bank file,
 * reads all banks into memory and replaces the file when a bank is written. The constructor runs
 * these steps in that order, so the banks are read while the lock is held, except where a reader
 * may go without it. Write keeps the handle and the banks in memory in step with the new file, and
 * a failed step ends the program.
 */
#include "commands/bank_store.h"

#include <cerrno>

#include "platform/program_exit.h"
#include "rx11/bank_backup.h"
#include "rx11/bank_copy.h"

namespace rx11 {
namespace {

[[noreturn]] void Refuse(int status, const std::string& message) {
  Fail(status, "rx11: " + message);
}

bool NotPermitted(int os_error) {
  return os_error == EACCES || os_error == EPERM || os_error == EROFS;
}

// What a DOS error number of the bank file's writing says, for a message.
std::string Cause(int dos_number) {
  switch (dos_number) {
    case dos_error::kFileNotFound:
    case dos_error::kPathNotFound:
      return "its folder is gone";
    case dos_error::kTooManyOpenFiles:
      return "too many open files";
    case dos_error::kAccessDenied:
      return "permission denied";
    case dos_error::kDiskRead:
      return "the file ends inside a bank";
    case dos_error::kDiskWrite:
      return "the disk is full";
    case dos_error::kWriteProtected:
      return "the file system is read-only";
    case dos_error::kDriveNotReady:
      return "the disk is not ready";
    case dos_error::kReadFault:
      return "a read error";
    case dos_error::kWriteFault:
      return "a write error";
  }
  return "it failed (error " + std::to_string(dos_number) + ")";
}

}  // namespace

BankStore::BankStore(FileSystem& files, std::string name, Access access)
    : files_(files), name_(std::move(name)) {
  Lock(access);
  Open(access);
  ReadBanks();
}

BankStore::~BankStore() {
  // The bank file is closed before the lock is given up.
  if (handle_ >= 0) files_.Close(handle_);
  if (lock_ >= 0) files_.Close(lock_);
}

// A reader in a folder it may not write to goes without the lock: nobody can write the file
// there either.
void BankStore::Lock(Access access) {
  // The lock sits on a file of its own because Write puts a new file in the bank file's place, and
  // a lock on the old one would not cover its successor.
  const std::string lock_name = name_ + ".lock";
  const int error = files_.OpenOrCreate(lock_name, lock_);
  if (error != 0) {
    lock_ = -1;
    // Only a reader gets past a refusal here; a writer ends with the message below.
    if (access == Access::kRead && NotPermitted(error)) return;
    if (error == ENOENT) return;  // no folder: the open below says so
    Refuse(exit_status::kCannotCreate, "cannot create " + lock_name + ": " + OsErrorText(error));
  }
  // Readers share the lock with each other, while a writer needs it alone. It lasts as long as
  // lock_ stays open, which is until the destructor.
  const int held = access == Access::kRead ? files_.LockShared(lock_) : files_.LockExclusive(lock_);
  if (held == EWOULDBLOCK || held == EAGAIN) {
    Refuse(exit_status::kTempFail, name_ + " is in use by another rx11");
  }
  if (held != 0)
    Refuse(exit_status::kIoError, "cannot lock " + lock_name + ": " + OsErrorText(held));
}

void BankStore::Open(Access access) {
  const int error = access == Access::kRead ? files_.OpenForReading(name_, handle_)
                                            : files_.OpenExisting(name_, handle_);
  if (error == 0) return;
  handle_ = -1;
  if (error == ENOENT)
    Refuse(exit_status::kNoInput, "there is no " + name_ + "; " + InitHint(name_));
  if (access == Access::kWrite && NotPermitted(error)) {
    Refuse(exit_status::kCannotCreate, "cannot write " + name_ + ": " + OsErrorText(error));
  }
  Refuse(exit_status::kNoInput, "cannot read " + name_ + ": " + OsErrorText(error));
}

void BankStore::ReadBanks() {
  // The records must exist before the loop, which reads the file's bytes straight into them.
  banks_.resize(kBankCount);
  for (uint8_t bank = 0; bank < kBankCount; ++bank) {
    size_t got = 0;
    int error = files_.Seek(handle_, uint64_t{bank} * kBankRecordSize);
    if (error == 0) {
      error = files_.Read(handle_, reinterpret_cast<uint8_t*>(&banks_[bank]), kBankRecordSize, got);
    }
    if (error != 0)
      Refuse(exit_status::kIoError, "cannot read " + name_ + ": " + OsErrorText(error));
    // A short count without an error means the file ended. With two and a half records, banks 0
    // and 1 pass and bank 2 is refused.
    if (got < kBankRecordSize) {
      Refuse(exit_status::kDataError,
             name_ + " is not a bank file: it ends inside bank " + std::to_string(bank) + " (" +
                 std::to_string(kBankCount) + " banks of " + std::to_string(kBankRecordSize) +
                 " bytes are " + std::to_string(kBankCount * kBankRecordSize) + ")");
    }
  }
}

void BankStore::Write(uint8_t bank, const BankRecord& rec) {
  // The backup is made once per store, before the first write, so that NAME.bak keeps the state
  // from before the command and a second write does not overwrite it with a changed file.
  if (!backed_up_) {
    const int number = KeepBackup(files_, name_, handle_);
    if (number != 0) WriteFailed(number, "cannot make " + name_ + ".bak");
    backed_up_ = true;
  }
  int handle = -1;
  // The old handle is the source of the copy, so it stays open until the replacement has
  // succeeded. Only then do handle_ and the bank in memory move on to the new file.
  const int number = ReplaceByCopy(files_, name_, handle_, &rec, bank, handle);
  if (number != 0) WriteFailed(number, "cannot write " + name_);
  files_.Close(handle_);
  handle_ = handle;
  banks_[bank] = rec;
}

void BankStore::WriteFailed(int dos_number, const std::string& what) {
  // Refusals of permission get the status for a file that cannot be created; other causes count as
  // input or output errors.
  const bool refused =
      dos_number == dos_error::kAccessDenied || dos_number == dos_error::kWriteProtected;
  Refuse(refused ? exit_status::kCannotCreate : exit_status::kIoError,
         what + ": " + Cause(dos_number) + "; " + name_ + " is as it was");
}

}  // namespace rx11
