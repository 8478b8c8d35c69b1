/*
 * Selects the pattern/song or the parameter half of a bank record and judges what that half holds.
 * A kind other than kPatternSong selects the parameter half.
 */
#include "commands/bank/half_state.h"

namespace rx11 {

std::span<const uint8_t> HalfOf(const BankRecord& rec, message::Dump kind) {
  if (kind == message::Dump::kPatternSong) return rec.PatternDump;
  return rec.ParamDump;
}

std::span<uint8_t> HalfOf(BankRecord& rec, message::Dump kind) {
  if (kind == message::Dump::kPatternSong) return rec.PatternDump;
  return rec.ParamDump;
}

const Description& DescriptionOf(const BankRecord& rec, message::Dump kind) {
  return kind == message::Dump::kPatternSong ? rec.PatternDesc : rec.ParamDesc;
}

Description& DescriptionOf(BankRecord& rec, message::Dump kind) {
  return kind == message::Dump::kPatternSong ? rec.PatternDesc : rec.ParamDesc;
}

HalfState StateOfHalf(const BankRecord& rec, message::Dump kind) {
  // The description decides before the bytes are looked at: at length 0 the half is empty, even if
  // its bytes would pass as a whole dump.
  if (DescriptionOf(rec, kind).length == 0) return HalfState::kEmpty;
  switch (message::StateOfDump(HalfOf(rec, kind), kind)) {
    case message::DumpState::kWhole:
      return HalfState::kWhole;
    case message::DumpState::kDamaged:
      return HalfState::kDamaged;
    case message::DumpState::kNotWhole:
      break;
  }
  return HalfState::kNotWhole;
}

}  // namespace rx11
