#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "platform/host/file_system.h"
#include "rx11/bank_file.h"

namespace rx11 {

// The bank file as the commands use it: locked for the whole command (OpenLocked: shared to
// read, exclusive to write), its size checked at once to hold ten banks and each bank read when
// it is first asked for (a command that needs one bank reads one), a bank written as the menus
// write one
// (the whole file anew and flushed, NAME.bak first). Every failure ends the program with a
// message naming the file and the cause, and a status a script can tell apart: 66 a missing or
// unreadable file, 65 one too short to hold ten banks, 73 one that may not be written, 74 a
// read or write error or a lock that cannot be taken, 75 one that another rx11 holds. Only a
// reader in a folder where nobody may replace the file goes on without the lock. What a write
// has to say beside (a file that could not keep its owner) goes to `notices`. A file with more
// than one name is written in place (WriteBankRecord), so that every name keeps seeing it.
class BankStore {
 public:
  enum class Access { kRead, kWrite };

  BankStore(FileSystem& files, std::string name, Access access, std::ostream& notices);
  ~BankStore();
  BankStore(const BankStore&) = delete;
  BankStore& operator=(const BankStore&) = delete;

  const std::string& name() const { return name_; }
  const BankRecord& Bank(uint8_t bank) const;
  // Makes the store the file the name leads to now, for a writer: where a program that takes
  // no lock (mv, a copy, another tool) put another file there since the open, that one is
  // locked, its size checked and its banks read from it from then on, so that what a command
  // checks and changes is of the file it writes into.
  void FollowName();
  // Replaces bank `bank` by `rec` in the file the name leads to now (FollowName first).
  void Write(uint8_t bank, const BankRecord& rec);
  // The names the file had at the last Write, its .bak aside: more than one, it was written in
  // place.
  uint64_t links() const { return links_; }

 private:
  void Open(Access access);
  [[noreturn]] void OpenRefused(Access access, int os_error);
  [[noreturn]] void LockRefused(int os_error);
  void OpenUnlocked(int lock_error);
  void CheckSize();
  void ReadBank(uint8_t bank) const;
  void Notice(const std::string& notice);
  [[noreturn]] void WriteFailed(int dos_number, const std::string& what, const std::string& at,
                                bool part_written);

  FileSystem& files_;
  std::string name_;
  std::ostream& notices_;
  int handle_ = -1;
  bool backed_up_ = false;
  uint64_t links_ = 1;
  mutable std::array<std::unique_ptr<BankRecord>, kBankCount> banks_;
};

}  // namespace rx11
