#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/host/file_system.h"
#include "platform/pc/pc.h"
#include "rx11/frames.h"

namespace rx11 {

// A length byte (0-N) and N character bytes. Bytes beyond the length carry no meaning but
// are kept as they are.
template <size_t N>
struct ShortString {
  uint8_t length = 0;
  std::array<uint8_t, N> chars{};
};

// The text of `s`: its first `length` characters, at most N (a file may hold a larger
// length byte).
template <size_t N>
std::string_view ShownText(const ShortString<N>& s) {
  const size_t n = s.length < N ? s.length : N;
  return {reinterpret_cast<const char*>(s.chars.data()), n};
}

// Stores the first N characters of `text` and its length; the bytes beyond stay.
template <size_t N>
void Assign(ShortString<N>& s, std::string_view text) {
  const size_t n = text.size() < N ? text.size() : N;
  for (size_t i = 0; i < n; ++i) s.chars[i] = static_cast<uint8_t>(text[i]);
  s.length = static_cast<uint8_t>(n);
}

inline constexpr size_t kDescriptionLength = 25;
using Description = ShortString<kDescriptionLength>;

// One bank of RX11.DAT: a pattern/song dump and a parameter dump, each as received from the
// instrument, each with its description. A half is empty when its description is.
struct BankRecord {
  std::array<uint8_t, message::kPatternSongDumpSize> PatternDump;
  Description PatternDesc;
  std::array<uint8_t, message::kParameterDumpSize> ParamDump;
  Description ParamDesc;
};

inline Description& PatternDescOf(BankRecord& rec) {
  return rec.PatternDesc;
}
inline Description& ParamDescOf(BankRecord& rec) {
  return rec.ParamDesc;
}

inline constexpr size_t kBankRecordSize = 8458;
inline constexpr uint8_t kBankCount = 10;

static_assert(sizeof(Description) == 26);
static_assert(sizeof(BankRecord) == kBankRecordSize);
static_assert(offsetof(BankRecord, PatternDump) == 0);
static_assert(offsetof(BankRecord, PatternDesc) == 8210);
static_assert(offsetof(BankRecord, ParamDump) == 8236);
static_assert(offsetof(BankRecord, ParamDesc) == 8432);
static_assert(std::is_trivially_copyable_v<BankRecord>);

// The bank file (RX11.DAT in the current directory unless the run names another, see
// BankFileRun): records of kBankRecordSize bytes, bank k at k * kBankRecordSize, at least
// kBankCount of them; no header. Records beyond the tenth are kept as they are.
struct BankFile {
  int handle = -1;  // the bank file, for reading and writing, held locked while it is open
  bool open = false;
};

// Every operation below ends the program on failure with the run-time error convention:
// "Runtime error NNN at OOOO:BBBB." at the cursor and a line end, then exit status NNN (the
// DOS error number); OOOO is the operation (FileOp), BBBB the bank number in hex (0000 where
// there is none).

// Opens the run's existing bank file for reading and writing and locks it (OpenLocked,
// exclusive), so that no other instance can open it until CloseBankFile. A missing bank file
// adds a hint of `rx11 --init` to the error; a file in a folder where it cannot be replaced is
// refused as a lock that cannot be taken (5 at 0006), since no write could succeed.
void OpenBankFile(Pc& pc, BankFile& file);
// Reads the whole record of `bank` into `rec`.
void ReadBank(Pc& pc, BankFile& file, uint8_t bank, BankRecord& rec);
// Makes `file` the bank file the run's name leads to now: where a program that takes no lock
// (mv, a copy, another tool) put another file there since, that one is locked and read from
// then on, so that the bank lists, the overwrite question and the record a save changes are of
// the file the save writes into. Returns whether it was another file.
bool FollowBankFile(Pc& pc, BankFile& file);
// Writes `rec` as bank `bank` into the file the name leads to now (FollowBankFile), as
// WriteBankRecord writes: a file with one name anew, beside it, flushed, then in its place in
// one step, so that it holds either its old banks or the new ones whatever happens; a file with
// more names in place, so that every name keeps seeing it. Before the run's first write into
// that file NAME.bak becomes the file as it stands; a failure there writes nothing.
void WriteBank(Pc& pc, BankFile& file, uint8_t bank, const BankRecord& rec);
// Closes the file, releasing the lock.
void CloseBankFile(Pc& pc, BankFile& file);

// How to make the missing bank file `name`: "rx11 --init creates one".
std::string InitHint(const std::string& name);

// Ends the program with run-time error `number` at `op` (bank `bank`); `hint`, when given, is
// a line that standard error shows after it.
[[noreturn]] void RuntimeError(Pc& pc, int number, FileOp op, uint16_t bank,
                               std::string_view hint = {});

}  // namespace rx11
