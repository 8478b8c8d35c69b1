#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host/file_system.h"
#include "rx11/bank_file.h"
#include "support/fake_file_system.h"
#include "support/rig.h"

namespace rx11::testing {

// The bytes of `records` bank records in which every byte differs from its neighbours and
// between records, so that a byte moved, lost or written in the wrong place shows. Their
// description length bytes are whatever the pattern gives; set them with SetDescription.
std::vector<uint8_t> PatternedRecords(size_t records);

// A record whose every byte is `value`.
BankRecord Filled(uint8_t value);

enum class Half { kPatternSong, kParameter };
// Offsets of a half's fields within a record.
size_t DumpOffset(Half half);
size_t DescriptionOffset(Half half);
size_t DumpSizeOf(Half half);

// Stores `text` as the description of `half` of `bank` in the file bytes, with
// `length` as its length byte (text.size() when negative).
void SetDescription(std::vector<uint8_t>& file, uint8_t bank, Half half, std::string_view text,
                    int length = -1);

// Makes `half` of `bank` in the file bytes a whole dump on device byte `device`: F0 43, the
// device byte, the kind's format byte, the kind's count bytes, the patterned bytes there less
// their top bit, the checksum they need, F7.
void SetWholeDump(std::vector<uint8_t>& file, uint8_t bank, Half half, uint8_t device);

// Ten patterned banks described "Song k" (pattern/song) and "Kit k" (parameter) but for two
// empty halves: bank 3's pattern/song half and bank 6's parameter half.
std::vector<uint8_t> DescribedBanks();

// A Rig whose file system is a temporary directory behind a FaultyFileSystem.
struct BankRig {
  // Writes `file` as RX11.DAT when it is not empty.
  explicit BankRig(const std::vector<uint8_t>& file);
  std::vector<uint8_t> File() const { return dir.ReadFile("RX11.DAT"); }

  TempDir dir;
  PosixFileSystem real{dir.path()};
  FaultyFileSystem files{real};
  Rig rig{&files};
  BankFile file;
};

}  // namespace rx11::testing
