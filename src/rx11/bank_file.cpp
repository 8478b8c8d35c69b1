#include "rx11/bank_file.h"

#include <cstdio>
#include <string>

#include "platform/program_exit.h"
#include "rx11/bank_backup.h"
#include "rx11/bank_copy.h"

namespace rx11 {

namespace {

uint64_t OffsetOf(uint8_t bank) {
  return uint64_t{bank} * kBankRecordSize;
}

uint8_t* BytesOf(BankRecord& rec) {
  return reinterpret_cast<uint8_t*>(&rec);
}

void Check(Pc& pc, int os_error, FileOp op, uint8_t bank) {
  if (os_error != 0) RuntimeError(pc, DosErrorNumber(os_error, op), op, bank);
}

void OpenForWriting(Pc& pc, const std::string& name, int& handle) {
  const int error = pc.files.OpenExisting(name, handle);
  if (error == 0) return;
  const int number = DosErrorNumber(error, FileOp::kOpen);
  std::string hint;
  if (number == dos_error::kFileNotFound) {
    const std::string where = name == kBankFileName ? " in this directory" : "";
    hint = "rx11: there is no " + name + where + "; " + InitHint(name);
  }
  RuntimeError(pc, number, FileOp::kOpen, 0, hint);
}

// Returns 0 or the operating system's error number.
int TakeLock(FileSystem& files, const std::string& name, int& lock) {
  int error = files.OpenOrCreate(name + ".lock", lock);
  if (error != 0) return error;
  error = files.LockExclusive(lock);
  if (error != 0) files.Close(lock);
  return error;
}

// The file anew with `rec` as bank `bank`, in the place of the one open as file.handle, which
// it then is. Returns 0 or the DOS error number of the failure, the file then unchanged.
int ReplaceBank(FileSystem& files, const std::string& name, BankFile& file, uint8_t bank,
                const BankRecord& rec) {
  int handle = -1;
  const int number = ReplaceByCopy(files, name, file.handle, &rec, bank, handle);
  if (number != 0) return number;
  // The old version was only read through this handle: its close has nothing to report.
  files.Close(file.handle);
  file.handle = handle;
  return 0;
}

}  // namespace

std::string InitHint(const std::string& name) {
  if (name == kBankFileName) return "rx11 --init creates one";
  return "rx11 --init --file " + name + " creates one";
}

[[noreturn]] void RuntimeError(Pc& pc, int number, FileOp op, uint16_t bank,
                               std::string_view hint) {
  char text[48];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", number,
                static_cast<unsigned>(op), static_cast<unsigned>(bank));
  pc.console.Write(std::string_view(text));
  pc.console.WriteLn();
  Fail(number, text, std::string(hint));
}

void OpenBankFile(Pc& pc, BankFile& file) {
  FileSystem& files = pc.files;
  const std::string& name = pc.bank_file.name;
  int handle = -1;
  OpenForWriting(pc, name, handle);
  int lock = -1;
  const int lock_error = TakeLock(files, name, lock);
  files.Close(handle);
  Check(pc, lock_error, FileOp::kLock, 0);
  // Opened again under the lock: the instance that held it may have replaced the file since.
  OpenForWriting(pc, name, handle);
  file.handle = handle;
  file.lock = lock;
  file.open = true;
}

void ReadBank(Pc& pc, BankFile& file, uint8_t bank, BankRecord& rec) {
  FileSystem& files = pc.files;
  Check(pc, files.Seek(file.handle, OffsetOf(bank)), FileOp::kSeek, bank);
  size_t got = 0;
  Check(pc, files.Read(file.handle, BytesOf(rec), kBankRecordSize, got), FileOp::kRead, bank);
  if (got < kBankRecordSize) RuntimeError(pc, dos_error::kDiskRead, FileOp::kRead, bank);
}

void WriteBank(Pc& pc, BankFile& file, uint8_t bank, const BankRecord& rec) {
  BankFileRun& run = pc.bank_file;
  if (!run.backed_up) {
    const int number = KeepBackup(pc.files, run.name, file.handle);
    if (number != 0) RuntimeError(pc, number, FileOp::kWrite, bank);
    run.backed_up = true;
  }
  const int number = ReplaceBank(pc.files, run.name, file, bank, rec);
  if (number != 0) RuntimeError(pc, number, FileOp::kWrite, bank);
}

void CloseBankFile(Pc& pc, BankFile& file) {
  if (!file.open) return;
  file.open = false;
  const int error = pc.files.Close(file.handle);
  const int lock_error = pc.files.Close(file.lock);
  Check(pc, error != 0 ? error : lock_error, FileOp::kClose, 0);
}

}  // namespace rx11
