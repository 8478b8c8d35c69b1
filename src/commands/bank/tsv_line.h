#pragma once

#include <cstdint>
#include <string>

#include "rx11/bank_file.h"

namespace rx11 {

// One bank as `list --tsv` prints it for scripts, without its line end: the bank number, then
// for each half, the pattern/song one first, its description (empty for an empty half) and its
// state (`empty`, `whole`, `damaged`, `not whole`), five fields apart by tabs. Descriptions are
// UTF-8, each code page 437 byte as its glyph; a tab or another control code in one is `?`, so
// that every line has its five fields and no byte acts on a terminal.
std::string TsvLine(uint8_t bank, const BankRecord& rec);

}  // namespace rx11
