/*
 * Opens, reads, writes and closes the bank file for the program, and turns each failure into a
 * DOS-style runtime error that ends it. OpenBankFile comes first and sets the handle the other
 * calls use. A write first makes sure that the handle still belongs to the file under the name,
 * which may change the handle. The undo copy's state and the notices live in pc.bank_file, not in
 * BankFile, so they outlast one opening.
 */
#include "rx11/bank_file.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/program_exit.h"
#include "rx11/bank_lock.h"
#include "rx11/bank_write.h"
#include "rx11/file_replacement.h"

namespace rx11 {

namespace {

// Widened before multiplying, so the product is computed in 64 bits.
uint64_t OffsetOf(uint8_t bank) {
  return uint64_t{bank} * kBankRecordSize;
}

uint8_t* BytesOf(BankRecord& rec) {
  return reinterpret_cast<uint8_t*>(&rec);
}

// Returns only when `os_error` is 0, so callers go on without testing anything themselves.
void Check(Pc& pc, int os_error, FileOp op, uint8_t bank) {
  if (os_error != 0) RuntimeError(pc, DosErrorNumber(os_error, op), op, bank);
}

// Only a missing file gets the hint to create one; other failures to open show the error alone.
[[noreturn]] void OpenFailed(Pc& pc, const std::string& name, int error) {
  const int number = DosErrorNumber(error, FileOp::kOpen);
  std::string hint;
  if (number == dos_error::kFileNotFound) {
    const std::string where = name == kBankFileName ? " in this directory" : "";
    hint = "rx11: there is no " + name + where + "; " + InitHint(name);
  }
  RuntimeError(pc, number, FileOp::kOpen, 0, hint);
}

// Returns 0 or the operating system's error number: the folders of the name and of the file it
// leads to must take new names (the undo copy, the new version).
int CheckFolders(FileSystem& files, const std::string& name) {
  std::string file;
  int error = files.Resolve(name, file);
  if (error == 0) error = files.CanChangeFolder(FolderOf(name));
  // The two folders differ when the name is a symbolic link into another folder; when they are the
  // same, one check is enough.
  if (error == 0 && FolderOf(file) != FolderOf(name)) error = files.CanChangeFolder(FolderOf(file));
  return error;
}

// A program that takes no lock may have put another file under the name since the open: that
// one is locked and is the one read and written from then on. Its undo copy is made anew, of it,
// before the first write into it.
bool Follow(Pc& pc, BankFile& file, uint8_t bank) {
  bool moved = false;
  FileOp failed = FileOp::kOpen;
  const int error =
      FollowName(pc.files, pc.bank_file.name, LockMode::kExclusive, file.handle, moved, failed);
  // `failed` starts as an open and is passed to FollowName, so the error is reported under the
  // operation it names.
  Check(pc, error, failed, bank);
  if (moved) pc.bank_file.backed_up = false;
  return moved;
}

void Note(BankFileRun& run, const std::string& notice) {
  if (notice.empty()) return;
  const std::string line = "rx11: " + notice;
  // The same notice can come up at write after write; it is kept once per run.
  if (std::find(run.notices.begin(), run.notices.end(), line) == run.notices.end()) {
    run.notices.push_back(line);
  }
}

}  // namespace

std::string InitHint(const std::string& name) {
  if (name == kBankFileName) return "rx11 --init creates one";
  return "rx11 --init --file " + name + " creates one";
}

[[noreturn]] void RuntimeError(Pc& pc, int number, FileOp op, uint16_t bank,
                               std::string_view hint) {
  char text[48];
  // The address part carries the operation and the bank in hexadecimal: error 101 on bank 10 reads
  // "Runtime error 101 at", the operation's four digits, then ":000A.".
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", number,
                static_cast<unsigned>(op), static_cast<unsigned>(bank));
  pc.console.Write(std::string_view(text));
  pc.console.WriteLn();
  // The DOS error number is also what Fail gets as the exit status.
  Fail(number, text, std::string(hint));
}

void OpenBankFile(Pc& pc, BankFile& file) {
  int handle = -1;
  FileOp failed = FileOp::kOpen;
  const int error = OpenLocked(pc.files, pc.bank_file.name, LockMode::kExclusive, handle, failed);
  // A failed open goes to OpenFailed for its hint; an error from a later step is reported as a
  // lock error below.
  if (error != 0 && failed == FileOp::kOpen) OpenFailed(pc, pc.bank_file.name, error);
  Check(pc, error, FileOp::kLock, 0);
  const int folder_error = CheckFolders(pc.files, pc.bank_file.name);
  if (folder_error != 0) {
    // Closed here because `file` does not have the handle yet, so CloseBankFile would pass it by.
    pc.files.Close(handle);
    Check(pc, folder_error, FileOp::kLock, 0);
  }
  file.handle = handle;
  file.open = true;
}

void ReadBank(Pc& pc, BankFile& file, uint8_t bank, BankRecord& rec) {
  FileSystem& files = pc.files;
  Check(pc, files.Seek(file.handle, OffsetOf(bank)), FileOp::kSeek, bank);
  size_t got = 0;
  Check(pc, files.Read(file.handle, BytesOf(rec), kBankRecordSize, got), FileOp::kRead, bank);
  // A file that ends inside the record, or before it, is a disk read error even though the read
  // itself succeeded.
  if (got < kBankRecordSize) RuntimeError(pc, dos_error::kDiskRead, FileOp::kRead, bank);
}

bool FollowBankFile(Pc& pc, BankFile& file) {
  return Follow(pc, file, 0);
}

void WriteBank(Pc& pc, BankFile& file, uint8_t bank, const BankRecord& rec) {
  BankFileRun& run = pc.bank_file;
  // Must precede the write: it may change file.handle and clear run.backed_up, and both are passed
  // on below.
  Follow(pc, file, bank);
  BankWriteResult result;
  WriteBankRecord(pc.files, run.name, file.handle, bank, rec, run.backed_up, result);
  // Noted before the result is checked, since RuntimeError does not return and the notices would
  // be lost.
  for (const std::string& notice : result.owner_notices) Note(run, notice);
  if (result.number != 0) RuntimeError(pc, result.number, FileOp::kWrite, bank);
}

void CloseBankFile(Pc& pc, BankFile& file) {
  if (!file.open) return;
  // Cleared before the close, so that a close that fails is not tried a second time.
  file.open = false;
  Check(pc, pc.files.Close(file.handle), FileOp::kClose, 0);
}

}  // namespace rx11
