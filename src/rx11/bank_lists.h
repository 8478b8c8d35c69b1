#pragma once

#include <cstdint>

#include "platform/pc/pc.h"
#include "rx11/bank_file.h"

namespace rx11 {

// The row where the bank lists leave the cursor, and where the dump menu asks its questions.
inline constexpr int kMessageRow = 11;

// The bank lists: the ten descriptions of one half of RX11.DAT in a window on rows 14-25
// (pattern/song black on cyan, parameter black on magenta), and the user's choice of a bank
// in `bank`. Q sets `quit` (`bank` is then meaningless); neither clears it. `rec` is the read
// buffer and holds record 9 afterwards. The screen is reset, with the cursor at column 1,
// row kMessageRow.
void SelectPatternBank(Pc& pc, bool& quit, BankFile& file, uint8_t& bank, BankRecord& rec);
void SelectParameterBank(Pc& pc, bool& quit, BankFile& file, uint8_t& bank, BankRecord& rec);

}  // namespace rx11
