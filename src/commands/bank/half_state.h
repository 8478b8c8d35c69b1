#pragma once

#include <cstdint>
#include <span>

#include "rx11/bank_file.h"
#include "rx11/frames.h"

namespace rx11 {

// The half `kind` of `rec`: its dump's bytes and its description.
std::span<const uint8_t> HalfOf(const BankRecord& rec, message::Dump kind);
std::span<uint8_t> HalfOf(BankRecord& rec, message::Dump kind);
const Description& DescriptionOf(const BankRecord& rec, message::Dump kind);
Description& DescriptionOf(BankRecord& rec, message::Dump kind);

// What one half of a bank holds, as `list` shows it: nothing (its description is empty, as the
// menus leave a half never saved), a whole dump, a damaged one (its frame right, its count bytes
// or checksum not), or bytes that are no dump of the kind (a capture a key cut short, bytes from
// elsewhere).
enum class HalfState { kEmpty, kWhole, kDamaged, kNotWhole };
HalfState StateOfHalf(const BankRecord& rec, message::Dump kind);

}  // namespace rx11
