#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rx11 {

// The RX11's sixteen drums as the program shows them, chosen by the letters A-P (index 0-15).
inline constexpr uint8_t kDrumCount = 16;
inline constexpr char kFirstDrumKey = 'A';
inline constexpr char kLastDrumKey = 'P';

extern const std::array<std::string_view, kDrumCount> kDrumNames;
// The drum grid: four lines of four 19-character cells, A-D down the first column, then E-H,
// I-L and M-P.
extern const std::array<std::string_view, 4> kDrumGridLines;

// A name as the menus show it (`HH CLOSED`) as the command line and setup files write it, a
// blank as '-' (`HH-CLOSED`), so that it stays one word.
std::string WrittenName(std::string_view shown);

// The nine drum groups whose instrument can be changed, chosen by the keys 1-9 (index 0-8),
// each with its variations 1-N.
inline constexpr uint8_t kInstrumentGroupCount = 9;
inline constexpr char kFirstGroupKey = '1';
inline constexpr char kLastGroupKey = '9';
inline constexpr char kFirstVariationKey = '1';

struct InstrumentGroup {
  std::string_view name;
  uint8_t variation_count;
  uint8_t line_count;  // how many of `variation_lines` list the variations
  std::array<std::string_view, 2> variation_lines;
};

extern const std::array<InstrumentGroup, kInstrumentGroupCount> kInstrumentGroups;
// The names of `group`'s variations as its variation lines show them, variation 1 first.
std::vector<std::string_view> VariationNames(const InstrumentGroup& group);

// The group grid: three lines of three 22-character cells, 1-3 down the first column.
extern const std::array<std::string_view, 3> kGroupGridLines;

}  // namespace rx11
