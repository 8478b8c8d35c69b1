/*
 * Opens one bank file under a lock, reads its banks as they are asked for and writes single banks
 * back, ending the program with a status and a message when a step fails. The constructor locks
 * and sizes the file before anything else can use it. Bank then fills a cache through ReadBank,
 * and Write goes through FollowName first, so that it acts on the file the name leads to now. The
 * handle, the cached banks and the backup flag all describe one open file and have to change
 * together.
 */
#include "commands/bank/bank_store.h"

#include <cerrno>

#include "platform/program_exit.h"
#include "platform/text/printable.h"
#include "rx11/bank_backup.h"
#include "rx11/bank_lock.h"
#include "rx11/bank_write.h"
#include "rx11/file_replacement.h"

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
  // A number without a text of its own still reaches the user as a number.
  return "it failed (error " + std::to_string(dos_number) + ")";
}

// `bank` counts from 0 and is the first bank the file does not hold whole.
[[noreturn]] void EndsInside(const std::string& name, uint64_t bank) {
  Refuse(exit_status::kDataError,
         name + " is not a bank file: it ends inside bank " + std::to_string(bank) + " (" +
             std::to_string(kBankCount) + " banks of " + std::to_string(kBankRecordSize) +
             " bytes are " + std::to_string(kBankCount * kBankRecordSize) + ")");
}

}  // namespace

BankStore::BankStore(FileSystem& files, std::string name, Access access, std::ostream& notices)
    : files_(files), name_(std::move(name)), notices_(notices) {
  Open(access);
  CheckSize();
}

BankStore::~BankStore() {
  if (handle_ >= 0) files_.Close(handle_);
}

void BankStore::Open(Access access) {
  FileOp failed = FileOp::kOpen;
  const LockMode mode = access == Access::kRead ? LockMode::kShared : LockMode::kExclusive;
  // `failed` tells which step `error` belongs to, since a file that cannot be opened and a lock
  // that cannot be had end with different messages and statuses.
  const int error = OpenLocked(files_, name_, mode, handle_, failed);
  if (error == 0) return;
  handle_ = -1;
  if (failed == FileOp::kOpen) OpenRefused(access, error);
  // A lock that somebody holds never leads to reading without one; only another lock error does,
  // and only for a reader whose folder refuses changes. The folder is asked because replacing a
  // file takes rights on its folder, not on the file.
  if (access == Access::kRead && error != EWOULDBLOCK && error != EAGAIN &&
      files_.CanChangeFolder(FolderOf(name_)) != 0) {
    OpenUnlocked(error);
    return;
  }
  LockRefused(error);
}

void BankStore::LockRefused(int os_error) {
  // POSIX lets these two numbers differ or be the same, so both are tested. They mean the lock is
  // held, which gets a status of its own because trying again later can succeed.
  if (os_error == EWOULDBLOCK || os_error == EAGAIN) {
    Refuse(exit_status::kTempFail, name_ + " is in use by another rx11");
  }
  Refuse(exit_status::kIoError, "cannot lock " + name_ + ": " + OsErrorText(os_error));
}

void BankStore::FollowName() {
  bool moved = false;
  FileOp failed = FileOp::kOpen;
  // The qualifier is needed: inside this method the bare name finds the method itself, which takes
  // no arguments.
  const int error = rx11::FollowName(files_, name_, LockMode::kExclusive, handle_, moved, failed);
  if (error != 0 && failed == FileOp::kOpen) OpenRefused(Access::kWrite, error);
  if (error != 0) LockRefused(error);
  if (!moved) return;
  // What was cached, backed up and measured belonged to the earlier file. Keeping it would let
  // Bank return that file's records and let a write count the new file as already backed up.
  for (std::unique_ptr<BankRecord>& bank : banks_) bank.reset();
  backed_up_ = false;
  CheckSize();
}

void BankStore::OpenRefused(Access access, int os_error) {
  if (os_error == ENOENT)
    Refuse(exit_status::kNoInput, "there is no " + name_ + "; " + InitHint(name_));
  FileInfo there;
  // A failed Inspect counts as regular, and a directory is let through too, so that both end with
  // the system's own error text below.
  const bool regular = files_.Inspect(name_, true, there) != 0 ||
                       there.kind == FileKind::kRegular || there.kind == FileKind::kDirectory;
  if (!regular)
    Refuse(exit_status::kNoInput, "cannot read " + name_ + ": " + name_ + " is not a regular file");
  if (access == Access::kWrite && NotPermitted(os_error)) {
    Refuse(exit_status::kCannotCreate, "cannot write " + name_ + ": " + OsErrorText(os_error));
  }
  Refuse(exit_status::kNoInput, "cannot read " + name_ + ": " + OsErrorText(os_error));
}

// Where the file system has no locks and nobody may replace the file in its folder, a reader
// reads it as it stands.
void BankStore::OpenUnlocked(int lock_error) {
  const int error = files_.OpenForReading(name_, handle_);
  if (error == 0) return;
  handle_ = -1;
  // The file went away between the two opens, so it is reported as missing. Any other error here
  // is reported as the lock error that led to this attempt.
  if (error == ENOENT) OpenRefused(Access::kRead, error);
  Refuse(exit_status::kIoError, "cannot lock " + name_ + ": " + OsErrorText(lock_error));
}

// A file that ends inside one of the ten banks is no bank file.
void BankStore::CheckSize() {
  FileInfo info;
  const int error = files_.InspectOpen(handle_, info);
  if (error != 0) Refuse(exit_status::kIoError, "cannot read " + name_ + ": " + OsErrorText(error));
  // Only a file that is too short is refused; a longer one passes. The division gives the first
  // incomplete bank: a file of two and a half records gives 2, after the whole banks 0 and 1.
  if (info.size < uint64_t{kBankCount} * kBankRecordSize) {
    EndsInside(name_, info.size / kBankRecordSize);
  }
}

// `bank` must be below kBankCount. The reference points into the cache, so it holds only until a
// Write of that bank or a FollowName that finds another file.
const BankRecord& BankStore::Bank(uint8_t bank) const {
  if (!banks_[bank]) ReadBank(bank);
  return *banks_[bank];
}

void BankStore::ReadBank(uint8_t bank) const {
  // The record enters the cache only after a full read, so a cached bank is always a complete one.
  auto rec = std::make_unique<BankRecord>();
  size_t got = 0;
  int error = files_.Seek(handle_, uint64_t{bank} * kBankRecordSize);
  if (error == 0) {
    error = files_.Read(handle_, reinterpret_cast<uint8_t*>(rec.get()), kBankRecordSize, got);
  }
  if (error != 0) Refuse(exit_status::kIoError, "cannot read " + name_ + ": " + OsErrorText(error));
  // A file cut short since its size was looked at.
  if (got < kBankRecordSize) EndsInside(name_, bank);
  banks_[bank] = std::move(rec);
}

void BankStore::Notice(const std::string& notice) {
  if (!notice.empty()) notices_ << Printable("rx11: " + notice) << "\n";
}

void BankStore::Write(uint8_t bank, const BankRecord& rec) {
  FollowName();
  BankWriteResult result;
  WriteBankRecord(files_, name_, handle_, bank, rec, backed_up_, result);
  // Notices go out before the result is judged, because WriteFailed does not return.
  for (const std::string& notice : result.owner_notices) Notice(notice);
  // A failure at the backup comes before the bank file is touched, hence the `false` for
  // part_written.
  if (result.at_backup) {
    const std::string backup = BackupName(name_);
    WriteFailed(result.number, "cannot make " + backup, backup, false);
  }
  if (result.number != 0) {
    WriteFailed(result.number, "cannot write " + name_, name_, result.part_written);
  }
  links_ = result.links;
  // Reached only after a successful write, so the cache follows what the file now holds.
  banks_[bank] = std::make_unique<BankRecord>(rec);
}

// `at`: the name the write failed at, which is named when a folder stands there.
void BankStore::WriteFailed(int dos_number, const std::string& what, const std::string& at,
                            bool part_written) {
  const bool refused =
      dos_number == dos_error::kAccessDenied || dos_number == dos_error::kWriteProtected;
  FileInfo there;
  // A directory at that name is the clearer cause, so it takes the place of the text for the error
  // number.
  const bool folder = files_.Inspect(at, false, there) == 0 && there.kind == FileKind::kDirectory;
  const std::string cause = folder ? at + " is a directory" : Cause(dos_number);
  const std::string kept =
      part_written ? name_ + ".bak holds it as it was" : name_ + " is as it was";
  Refuse(refused ? exit_status::kCannotCreate : exit_status::kIoError,
         what + ": " + cause + "; " + kept);
}

}  // namespace rx11
