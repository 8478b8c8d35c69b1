/*
 * Builds the contents of a bank file as plain bytes and puts them in a temporary directory for a
 * test. A test starts from patterned records, then lays descriptions or whole dumps over them at
 * fixed offsets within each record.
 */
#include "support/bank_rig.h"

#include <cstring>
#include <span>
#include <string>

#include "rx11/frames.h"

namespace rx11::testing {

std::vector<uint8_t> PatternedRecords(size_t records) {
  std::vector<uint8_t> bytes(records * kBankRecordSize);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7 + i / kBankRecordSize * 13 + 1);
  }
  return bytes;
}

BankRecord Filled(uint8_t value) {
  BankRecord rec;
  std::memset(static_cast<void*>(&rec), value, sizeof rec);
  return rec;
}

size_t DumpOffset(Half half) {
  // The fields lie end to end: the 8210-byte dump, 26 bytes for its description (a length byte and
  // 25 characters), then the 196-byte dump at 8236, with its description at 8236 + 196 = 8432.
  return half == Half::kPatternSong ? 0 : 8236;
}
size_t DescriptionOffset(Half half) {
  return half == Half::kPatternSong ? 8210 : 8432;
}
size_t DumpSizeOf(Half half) {
  return half == Half::kPatternSong ? 8210 : 196;
}

void SetDescription(std::vector<uint8_t>& file, uint8_t bank, Half half, std::string_view text,
                    int length) {
  const size_t at = bank * kBankRecordSize + DescriptionOffset(half);
  file.at(at) = static_cast<uint8_t>(length < 0 ? text.size() : static_cast<size_t>(length));
  for (size_t i = 0; i < text.size(); ++i) file.at(at + 1 + i) = static_cast<uint8_t>(text[i]);
}

void SetWholeDump(std::vector<uint8_t>& file, uint8_t bank, Half half, uint8_t device) {
  const size_t at = bank * kBankRecordSize + DumpOffset(half);
  const size_t size = DumpSizeOf(half);
  // The mask has to come first: after the framing bytes it would turn F0 into 70, and the checksum
  // must cover the masked data.
  for (size_t i = at; i < at + size; ++i) file[i] &= 0x7F;
  file[at] = 0xF0;
  file[at + 1] = 0x43;
  file[at + 2] = device;
  file[at + 3] = half == Half::kPatternSong ? 0x7E : 0x0B;
  const size_t count = size - 8;
  file[at + 4] = static_cast<uint8_t>(count >> 7);
  file[at + 5] = static_cast<uint8_t>(count & 0x7F);
  file[at + size - 2] = message::NeededChecksum(std::span(file).subspan(at, size));
  file[at + size - 1] = 0xF7;
}

std::vector<uint8_t> DescribedBanks() {
  std::vector<uint8_t> file = PatternedRecords(10);
  for (uint8_t k = 0; k < 10; ++k) {
    SetDescription(file, k, Half::kPatternSong, "Song " + std::to_string(k));
    SetDescription(file, k, Half::kParameter, "Kit " + std::to_string(k));
  }
  // Only the length byte changes here; the letters of Song 3 stay behind it.
  SetDescription(file, 3, Half::kPatternSong, "", 0);
  SetDescription(file, 6, Half::kParameter, "", 0);
  return file;
}

BankRig::BankRig(const std::vector<uint8_t>& file) {
  // The parameter hides the BankFile member of the same name. An empty vector leaves no file at
  // all, not a file of no bytes.
  if (!file.empty()) dir.WriteFile("RX11.DAT", file);
}

}  // namespace rx11::testing
