/*
 * Copies a bank file record by record, with one bank exchanged if asked, and puts the copy in
 * place of a named file. ReplaceByCopy has CopyBankFile fill a new file and commits it only once
 * the copy is complete. A failure on the way abandons the new file, and the caller gets a handle
 * only on success.
 */
#include "rx11/bank_copy.h"

namespace rx11 {

namespace {

int WriteAll(FileSystem& files, int to, const BankRecord& rec, size_t size) {
  size_t written = 0;
  const int error = files.Write(to, reinterpret_cast<const uint8_t*>(&rec), size, written);
  if (error != 0) return DosErrorNumber(error, FileOp::kWrite);
  return written < size ? dos_error::kDiskWrite : 0;
}

}  // namespace

int CopyBankFile(FileSystem& files, int from, int to, const BankRecord* replacement, uint8_t bank) {
  const int seek_error = files.Seek(from, 0);
  if (seek_error != 0) return DosErrorNumber(seek_error, FileOp::kSeek);
  BankRecord chunk;
  for (unsigned k = 0;; ++k) {
    size_t got = 0;
    const int error = files.Read(from, reinterpret_cast<uint8_t*>(&chunk), kBankRecordSize, got);
    if (error != 0) return DosErrorNumber(error, FileOp::kRead);
    // The file ends before the bank to replace, or inside it.
    if (replacement != nullptr && k <= bank && got < kBankRecordSize) return dos_error::kDiskRead;
    // A file that ends on a record boundary shows its end as an empty read.
    if (got == 0) return 0;
    const int number = replacement != nullptr && k == bank
                           ? WriteAll(files, to, *replacement, kBankRecordSize)
                           : WriteAll(files, to, chunk, got);
    // A short read is the file's last piece: two and a half records are copied as two whole ones
    // and a half, then the loop ends.
    if (number != 0 || got < kBankRecordSize) return number;
  }
}

int ReplaceByCopy(FileSystem& files, std::string_view name, Links links, int from,
                  const BankRecord* replacement, uint8_t bank, Copied& copied) {
  FileInfo kept;
  Replacement r;
  int error = files.InspectOpen(from, kept);
  if (error == 0) error = BeginReplacement(files, name, links, &kept, r);
  if (error != 0) return DosErrorNumber(error, FileOp::kWrite);
  int number = CopyBankFile(files, from, r.handle, replacement, bank);
  if (number == 0) {
    error = CommitReplacement(files, r);
    if (error != 0) number = DosErrorNumber(error, FileOp::kWrite);
  }
  // Reached by a failed copy and a failed commit alike, so both give up the new file the same way.
  if (number != 0) {
    AbandonReplacement(files, r);
    return number;
  }
  copied.handle = r.handle;
  copied.owner_notice = r.owner_notice;
  return 0;
}

}  // namespace rx11
