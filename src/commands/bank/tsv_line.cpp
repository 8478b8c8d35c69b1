#include "commands/bank/tsv_line.h"

#include <span>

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
    const auto byte = static_cast<uint8_t>(c);
    if (IsControl(byte)) {
      text += '?';
    } else {
      AppendUtf8(Cp437Glyph(byte), text);
    }
  }
  return text;
}

// An empty half is one the menus never saved: its description is empty.
const char* StateWord(const Description& desc, std::span<const uint8_t> dump, Dump kind) {
  if (desc.length == 0) return "empty";
  switch (message::StateOfDump(dump, kind)) {
    case message::DumpState::kWhole:
      return "whole";
    case message::DumpState::kDamaged:
      return "damaged";
    case message::DumpState::kNotWhole:
      break;
  }
  return "not whole";
}

std::string HalfFields(const Description& desc, std::span<const uint8_t> dump, Dump kind) {
  return TsvDescription(desc) + '\t' + StateWord(desc, dump, kind);
}

}  // namespace

std::string TsvLine(uint8_t bank, const BankRecord& rec) {
  return std::to_string(bank) + '\t' +
         HalfFields(rec.PatternDesc, rec.PatternDump, Dump::kPatternSong) + '\t' +
         HalfFields(rec.ParamDesc, rec.ParamDump, Dump::kParameter);
}

}  // namespace rx11
