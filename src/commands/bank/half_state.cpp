#include "commands/bank/half_state.h"

#include <span>

namespace rx11 {

HalfState StateOfHalf(const BankRecord& rec, message::Dump kind) {
  const bool pattern = kind == message::Dump::kPatternSong;
  const Description& desc = pattern ? rec.PatternDesc : rec.ParamDesc;
  if (desc.length == 0) return HalfState::kEmpty;
  const std::span<const uint8_t> half =
      pattern ? std::span<const uint8_t>(rec.PatternDump) : std::span<const uint8_t>(rec.ParamDump);
  switch (message::StateOfDump(half, kind)) {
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
