/*
 * Runs the bank file calls on an RX11.DAT in a temporary directory and compares its bytes
 * afterwards. A bank is read or written between OpenBankFile, which takes a lock, and
 * CloseBankFile, which gives it back. Failures come from faults set in the rig's file system, from
 * a missing or short file, or from a second file system object holding the lock, and they arrive
 * as a ProgramExit. The last test stands apart and checks how descriptions are assigned and shown.
 */
#include "rx11/bank_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "support/bank_rig.h"

namespace rx11 {
namespace {

using testing::Filled;
std::vector<uint8_t> Records(size_t records) {
  return testing::PatternedRecords(records);
}

std::vector<uint8_t> BytesOf(const BankRecord& rec) {
  // Takes the record as raw bytes, so a comparison covers all of it and needs no knowledge of its
  // fields.
  const auto* p = reinterpret_cast<const uint8_t*>(&rec);
  return {p, p + sizeof rec};
}

// RX11.DAT of `records` patterned records (none: no file).
struct BankFileRig : testing::BankRig {
  explicit BankFileRig(size_t records = 10) : BankRig(Records(records)) {}
};

TEST(BankFile, WritingABankChangesThatRecordAndNoOtherByte) {
  // The first, a middle and the last of the ten banks, each on a fresh file.
  for (uint8_t bank : {0, 5, 9}) {
    SCOPED_TRACE("bank " + std::to_string(bank));
    BankFileRig b;
    const std::vector<uint8_t> before = b.File();
    OpenBankFile(b.rig.pc, b.file);
    const BankRecord rec = Filled(0xA5);
    WriteBank(b.rig.pc, b.file, bank, rec);
    // Filled with a value other than 0xA5, so the comparison below fails if the read leaves any
    // byte untouched.
    BankRecord back = Filled(0);
    ReadBank(b.rig.pc, b.file, bank, back);
    CloseBankFile(b.rig.pc, b.file);
    EXPECT_EQ(BytesOf(back), BytesOf(rec));
    std::vector<uint8_t> expected = before;
    // Banks count from 0, so bank 5 starts after five whole records.
    std::memcpy(expected.data() + bank * kBankRecordSize, static_cast<const void*>(&rec),
                sizeof rec);
    EXPECT_EQ(b.File(), expected);
  }
}

TEST(BankFile, AFileOfElevenRecordsKeepsItsLastRecord) {
  BankFileRig b(11);
  const std::vector<uint8_t> before = b.File();
  OpenBankFile(b.rig.pc, b.file);
  // Bank 9 is the record just before the eleventh, so a write that ran too far, or a file cut to
  // ten records, would show.
  WriteBank(b.rig.pc, b.file, 9, Filled(0));
  CloseBankFile(b.rig.pc, b.file);
  const std::vector<uint8_t> after = b.File();
  // The size must be right before the ranges are compared, since the iterators would otherwise
  // point past the end of a shorter file.
  ASSERT_EQ(after.size(), 11 * kBankRecordSize);
  EXPECT_TRUE(std::equal(after.begin() + 10 * kBankRecordSize, after.end(),
                         before.begin() + 10 * kBankRecordSize));
}

TEST(BankFile, CloseReleasesTheLock) {
  BankFileRig b;
  OpenBankFile(b.rig.pc, b.file);
  CloseBankFile(b.rig.pc, b.file);
  EXPECT_FALSE(b.file.open);
  // Opens the file separately, as another instance would; its lock succeeds once the first holder
  // has let go.
  PosixFileSystem other(b.dir.path());
  int handle = -1;
  ASSERT_EQ(other.OpenExisting("RX11.DAT", handle), 0);
  EXPECT_EQ(other.LockExclusive(handle), 0);
}

// A failed file operation writes the message at the cursor, with no line end before it, ends
// the line, and ends the program with the error number.
TEST(BankFile, FailuresEndTheProgramWithTheirRuntimeError) {
  struct Case {
    const char* name;
    size_t records;                           // of RX11.DAT; 0: no file
    std::function<void(BankFileRig&)> setup;  // faults to inject
    std::function<void(BankFileRig&)> act;    // runs after the open, unless it is the open
    // The expected exit status, which is also the number in the message.
    int number;
    // After "at" comes the operation that failed (0001 open, 0006 lock, 0003 read, 0004 write),
    // then the bank, or 0000 while opening. A failed write of bank 4 therefore ends in 0004:0004.
    const char* message;
    bool locked_elsewhere = false;
  };
  const auto write_bank_4 = [](BankFileRig& b) { WriteBank(b.rig.pc, b.file, 4, Filled(0)); };
  const auto none = [](BankFileRig&) {};
  const Case cases[] = {
      {"missing", 0, none, nullptr, 2, "Runtime error 002 at 0001:0000."},
      {"read-only", 10, [](BankFileRig& b) { b.files.open = {.error = EACCES}; }, nullptr, 5,
       "Runtime error 005 at 0001:0000."},
      {"read-only file system", 10, [](BankFileRig& b) { b.files.open = {.error = EROFS}; },
       nullptr, 150, "Runtime error 150 at 0001:0000."},
      {"locked by another instance", 10, none, nullptr, 5, "Runtime error 005 at 0006:0000.", true},
      {"nine records", 9, none,
       [](BankFileRig& b) {
         // Nine records hold banks 0 to 8, so bank 9 would begin exactly at the end of the file.
         BankRecord rec;
         ReadBank(b.rig.pc, b.file, 9, rec);
       },
       100, "Runtime error 100 at 0003:0009."},
      {"read I/O error", 10, [](BankFileRig& b) { b.files.read = {.error = EIO}; },
       [](BankFileRig& b) {
         BankRecord rec;
         ReadBank(b.rig.pc, b.file, 1, rec);
       },
       161, "Runtime error 161 at 0003:0001."},
      {"disk full", 10, [](BankFileRig& b) { b.files.write = {.error = ENOSPC, .partial = 4000}; },
       write_bank_4, 101, "Runtime error 101 at 0004:0004."},
      {"write I/O error", 10, [](BankFileRig& b) { b.files.write = {.error = EIO}; }, write_bank_4,
       160, "Runtime error 160 at 0004:0004."},
      {"read-only file system on write", 10,
       [](BankFileRig& b) { b.files.write = {.error = EROFS}; }, write_bank_4, 150,
       "Runtime error 150 at 0004:0004."},
      {"flush fails", 10, [](BankFileRig& b) { b.files.sync = {.error = EIO}; }, write_bank_4, 160,
       "Runtime error 160 at 0004:0004."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BankFileRig b(c.records);
    c.setup(b);
    PosixFileSystem other(b.dir.path());
    int other_handle = -1;
    // The lock is taken before the open under test and its handle stays open, so OpenBankFile
    // finds the file but is refused at the lock.
    if (c.locked_elsewhere) {
      ASSERT_EQ(other.OpenExisting("RX11.DAT", other_handle), 0);
      ASSERT_EQ(other.LockExclusive(other_handle), 0);
    }
    // Leaves the cursor in the middle of a line, right after the seven characters of "Sending",
    // where the message has to begin.
    b.rig.console.GotoXY(1, 11);
    b.rig.console.Write("Sending");
    try {
      OpenBankFile(b.rig.pc, b.file);
      // An empty act marks a case that must fail in the open itself. Without this check, calling
      // it would throw std::bad_function_call, which the handler below does not catch.
      if (c.act == nullptr) FAIL() << "the open succeeded";
      c.act(b);
      FAIL() << "no runtime error";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status(), c.number);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(b.rig.screen.RowText(11).substr(0, 7 + std::strlen(c.message)),
              std::string("Sending") + c.message);
    EXPECT_EQ(b.rig.screen.CursorX(), 1);
    EXPECT_EQ(b.rig.screen.CursorY(), 12);
    // With no file there is nothing to compare. Otherwise the bytes must be unchanged, even where
    // the disk fills up after part of a write.
    if (c.records > 0) {
      EXPECT_EQ(b.File(), Records(c.records));
    }
  }
}

TEST(ShortString, AssignKeepsTheFirstTwentyFiveCharactersAndTheBytesBeyond) {
  Description d;
  d.chars.fill('x');
  Assign(d, std::string(30, 'a'));
  EXPECT_EQ(d.length, 25);
  EXPECT_EQ(ShownText(d), std::string(25, 'a'));
  Assign(d, "hi");
  EXPECT_EQ(d.length, 2);
  EXPECT_EQ(ShownText(d), "hi");
  // The shorter text replaces just the first two characters; the third is still an 'a' from the
  // assignment before.
  EXPECT_EQ(d.chars[2], 'a');
  // A length byte greater than the array must not make ShownText read beyond it: 200 is cut to 25.
  d.length = 200;
  EXPECT_EQ(ShownText(d).size(), 25u);
}

}  // namespace
}  // namespace rx11
