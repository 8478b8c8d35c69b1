#include "rx11/bank_file.h"

#include <cstdio>
#include <string>

#include "platform/program_exit.h"

namespace rx11 {

namespace {

uint64_t OffsetOf(uint8_t bank) {
  return uint64_t{bank} * kBankRecordSize;
}

uint8_t* BytesOf(BankRecord& rec) {
  return reinterpret_cast<uint8_t*>(&rec);
}
const uint8_t* BytesOf(const BankRecord& rec) {
  return reinterpret_cast<const uint8_t*>(&rec);
}

void Check(Pc& pc, int os_error, FileOp op, uint8_t bank) {
  if (os_error != 0) RuntimeError(pc, DosErrorNumber(os_error, op), op, bank);
}

// The record as the file holds it now; a short file is error 100, as for any record read.
void ReadRecord(Pc& pc, BankFile& file, uint8_t bank, BankRecord& rec) {
  FileSystem& files = pc.files;
  Check(pc, files.Seek(file.handle, OffsetOf(bank)), FileOp::kSeek, bank);
  size_t got = 0;
  Check(pc, files.Read(file.handle, BytesOf(rec), kBankRecordSize, got), FileOp::kRead, bank);
  if (got < kBankRecordSize) RuntimeError(pc, dos_error::kDiskRead, FileOp::kRead, bank);
}

// Best effort after a failed write: its results cannot change the error already found.
void PutBack(FileSystem& files, BankFile& file, uint8_t bank, const BankRecord& before,
             size_t count) {
  size_t written = 0;
  if (files.Seek(file.handle, OffsetOf(bank)) != 0) return;
  if (files.Write(file.handle, BytesOf(before), count, written) != 0) return;
  files.Sync(file.handle);
}

}  // namespace

[[noreturn]] void RuntimeError(Pc& pc, int number, FileOp op, uint16_t bank) {
  char text[48];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", number,
                static_cast<unsigned>(op), static_cast<unsigned>(bank));
  pc.console.Write(std::string_view(text));
  pc.console.WriteLn();
  Fail(number, text);
}

void OpenBankFile(Pc& pc, BankFile& file) {
  FileSystem& files = pc.files;
  int handle = -1;
  Check(pc, files.OpenExisting(kBankFileName, handle), FileOp::kOpen, 0);
  const int lock_error = files.LockExclusive(handle);
  if (lock_error != 0) {
    files.Close(handle);
    Check(pc, lock_error, FileOp::kLock, 0);
  }
  file.handle = handle;
  file.open = true;
}

void ReadBank(Pc& pc, BankFile& file, uint8_t bank, BankRecord& rec) {
  ReadRecord(pc, file, bank, rec);
}

void WriteBank(Pc& pc, BankFile& file, uint8_t bank, const BankRecord& rec) {
  FileSystem& files = pc.files;
  BankRecord before;
  ReadRecord(pc, file, bank, before);
  Check(pc, files.Seek(file.handle, OffsetOf(bank)), FileOp::kSeek, bank);
  size_t written = 0;
  const int error = files.Write(file.handle, BytesOf(rec), kBankRecordSize, written);
  if (error != 0 || written < kBankRecordSize) {
    if (written > 0) PutBack(files, file, bank, before, written);
    const int number = error != 0 ? DosErrorNumber(error, FileOp::kWrite) : dos_error::kDiskWrite;
    RuntimeError(pc, number, FileOp::kWrite, bank);
  }
  // A failed flush may leave the new record anywhere between the cache and the disk; the bank
  // is reported as not written, so it should hold what it held.
  const int sync_error = files.Sync(file.handle);
  if (sync_error != 0) {
    PutBack(files, file, bank, before, kBankRecordSize);
    Check(pc, sync_error, FileOp::kWrite, bank);
  }
}

void CloseBankFile(Pc& pc, BankFile& file) {
  if (!file.open) return;
  file.open = false;
  Check(pc, pc.files.Close(file.handle), FileOp::kClose, 0);
}

}  // namespace rx11
