/*
 * Holds the texts and tables by which drums and instrument groups are shown and chosen, and reads
 * the variation names out of the menu lines themselves. The tables are tied by position: a key's
 * distance from the first key is the index, so `E` is 4, HH OPEN. The grids spell out the same
 * order by hand, so a reordered table needs its grid changed too.
 */
#include "rx11/drums.h"

#include <algorithm>

namespace rx11 {

const std::array<std::string_view, kDrumCount> kDrumNames = {
    "SD1", "TOM1", "TOM2", "BD1", "HH OPEN",   "RIDE",  "COWBELL", "SHAKER",
    "SD2", "TOM3", "TOM4", "BD2", "HH CLOSED", "CRASH", "RIMSHOT", "CLAPS"};

const std::array<std::string_view, 4> kDrumGridLines = {
    "A - SD1            E - HH OPEN        I - SD2            M - HH CLOSED",
    "B - TOM1           F - RIDE           J - TOM3           N - CRASH",
    "C - TOM2           G - COWBELL        K - TOM4           O - RIMSHOT",
    "D - BD1            H - SHAKER         L - BD2            P - CLAPS"};

namespace {

constexpr std::string_view kSnareLine1 =
    "1 - HEAVY          3 - LIGHT          5 - HI TUNE 2      7 - HI TUNE 4";
constexpr std::string_view kSnareLine2 =
    "2 - MEDIUM         4 - HI TUNE 1      6 - HI TUNE 3      8 - HI TUNE 5";
constexpr std::string_view kBassLine = "1 - MEDIUM 1          2 - MEDIUM 2         3 - HEAVY";

}  // namespace

// `variation_count` must match the numbers in the lines: VariationNames drops a cell numbered
// above it and leaves a name empty where no cell has its number.
const std::array<InstrumentGroup, kInstrumentGroupCount> kInstrumentGroups = {{
    {"SD1", 8, 2, {kSnareLine1, kSnareLine2}},
    {"SD2", 8, 2, {kSnareLine1, kSnareLine2}},
    {"BD1", 3, 1, {kBassLine, {}}},
    {"BD2", 3, 1, {kBassLine, {}}},
    {"HH CLOSED", 3, 1, {"1 - CLOSED 1          2 - CLOSED 2         3 - PEDAL", {}}},
    {"HH OPEN", 2, 1, {"1 - HH OPEN 1         2 - HH OPEN 2", {}}},
    {"COWBELL", 2, 1, {"1 - COWBELL 1         2 - COWBELL 2", {}}},
    {"RIMSHOT", 2, 1, {"1 - RIMSHOT 1         2 - RIMSHOT 2", {}}},
    {"CLAPS", 2, 1, {"1 - CLAPS 1           2 - CLAPS 2", {}}},
}};

std::string WrittenName(std::string_view shown) {
  std::string written(shown);
  std::replace(written.begin(), written.end(), ' ', '-');
  return written;
}

// A variation line is cells "N - NAME" set apart by runs of two or more blanks; a name holds
// single blanks at most.
std::vector<std::string_view> VariationNames(const InstrumentGroup& group) {
  constexpr std::string_view kSeparator = " - ";
  // Filled by number, not appended: the first snare line gives 1, 3, 5 and 7, the second the rest.
  std::vector<std::string_view> names(group.variation_count);
  for (uint8_t l = 0; l < group.line_count; ++l) {
    std::string_view line = group.variation_lines[l];
    while (!line.empty()) {
      // The last cell may have no blanks after it: npos, capped at the line's size, then takes the
      // rest.
      const size_t end = std::min(line.find("  "), line.size());
      const std::string_view cell = line.substr(0, end);
      // `2 - MEDIUM` gives 1; a character below '1' wraps to a huge value, which the bounds check
      // drops.
      const size_t number = static_cast<size_t>(cell.front() - kFirstVariationKey);
      if (number < names.size())
        names[number] = cell.substr(cell.find(kSeparator) + kSeparator.size());
      line.remove_prefix(end);
      line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    }
  }
  // The names are views into the group's lines, not copies.
  return names;
}

const std::array<std::string_view, 3> kGroupGridLines = {
    "1 - SD1               4 - BD2               7 - COWBELL",
    "2 - SD2               5 - HH CLOSED         8 - RIMSHOT",
    "3 - BD1               6 - HH OPEN           9 - CLAPS"};

}  // namespace rx11
