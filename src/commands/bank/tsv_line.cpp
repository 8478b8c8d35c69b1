/*
 * Builds one tab-separated line for a bank by joining the description and state of its two halves,
 * with control codes replaced so that they cannot split the line.
 */
#include "commands/bank/tsv_line.h"

#include "commands/bank/half_state.h"
#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace rx11 {
namespace {

using message::Dump;

bool IsControl(uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

std::string TsvDescription(const Description& desc) {
  std::string text;
  for (char c : ShownText(desc)) {
    // Where char is signed, byte 0x82 would be negative and pass for a control code in the test
    // below 0x20.
    const auto byte = static_cast<uint8_t>(c);
    // This comes before the glyph lookup because code page 437 has glyphs for control codes too; a
    // tab, 0x09, becomes '?'.
    if (IsControl(byte)) {
      text += '?';
    } else {
      AppendUtf8(Cp437Glyph(byte), text);
    }
  }
  return text;
}

const char* StateWord(HalfState state) {
  switch (state) {
    case HalfState::kEmpty:
      return "empty";
    case HalfState::kWhole:
      return "whole";
    case HalfState::kDamaged:
      return "damaged";
    case HalfState::kNotWhole:
      break;
  }
  return "not whole";
}

std::string HalfFields(const BankRecord& rec, Dump kind) {
  return TsvDescription(DescriptionOf(rec, kind)) + '\t' + StateWord(StateOfHalf(rec, kind));
}

}  // namespace

std::string TsvLine(uint8_t bank, const BankRecord& rec) {
  return std::to_string(bank) + '\t' + HalfFields(rec, Dump::kPatternSong) + '\t' +
         HalfFields(rec, Dump::kParameter);
}

}  // namespace rx11
