#include "platform/terminal/curses/cell_style.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace rx11 {
namespace {

// Curses colour numbers.
constexpr int kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kCyan = 6, kWhite = 7;
constexpr int kBright = 8;

TEST(CellStyle, PcAttributesInEachColourDepth) {
  const struct {
    uint8_t attribute;
    ColourDepth depth;
    int foreground, background;
    bool bold;
    bool reverse = false;
  } cases[] = {
      {0x07, ColourDepth::kSixteen, kWhite, kBlack, false},
      {0x1F, ColourDepth::kSixteen, kWhite + kBright, kBlue, false},
      {0x4E, ColourDepth::kSixteen, kYellow + kBright, kRed, false},  // yellow on red
      {0x30, ColourDepth::kSixteen, kBlack, kCyan, false},
      {0x8A, ColourDepth::kSixteen, kGreen + kBright, kBlack + kBright, false},
      {0x07, ColourDepth::kEight, kWhite, kBlack, false},
      {0x1F, ColourDepth::kEight, kWhite, kBlue, true},
      {0x4E, ColourDepth::kEight, kYellow, kRed, true},
      {0xC6, ColourDepth::kEight, kYellow, kRed, false},  // light red background: its dark twin
      // Without colour: the menus' text plain, a cyan window reversed, any other window
      // reversed and bold.
      {0x07, ColourDepth::kNone, -1, -1, false},
      {0x0F, ColourDepth::kNone, -1, -1, false},
      {0x30, ColourDepth::kNone, -1, -1, false, true},
      {0x50, ColourDepth::kNone, -1, -1, true, true},
      {0x1F, ColourDepth::kNone, -1, -1, true, true},
      {0xB0, ColourDepth::kNone, -1, -1, false, true},  // light cyan: as cyan
      {0x87, ColourDepth::kNone, -1, -1, false},        // dark grey: as black
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int{c.attribute} << " depth " << static_cast<int>(c.depth));
    const CellStyle style = StyleFor(c.attribute, c.depth);
    EXPECT_EQ(style.foreground, c.foreground);
    EXPECT_EQ(style.background, c.background);
    EXPECT_EQ(style.bold, c.bold);
    EXPECT_EQ(style.reverse, c.reverse);
  }
}

// One colour pair for every pair of colours the depth can show, each within the pairs set up.
TEST(CellStyle, EachColourCombinationHasItsOwnPair) {
  for (const auto& [depth, pairs] :
       {std::pair{ColourDepth::kSixteen, 256}, std::pair{ColourDepth::kEight, 64}}) {
    SCOPED_TRACE(static_cast<int>(depth));
    std::map<int, std::pair<int, int>> colours_of_pair;
    for (int attribute = 0; attribute < 0x100; ++attribute) {
      const CellStyle style = StyleFor(static_cast<uint8_t>(attribute), depth);
      EXPECT_GE(style.pair, 0);
      EXPECT_LT(style.pair, pairs);
      const auto colours = std::pair{style.foreground, style.background};
      const auto [it, added] = colours_of_pair.emplace(style.pair, colours);
      EXPECT_EQ(it->second, colours) << "pair " << style.pair;
    }
    EXPECT_EQ(static_cast<int>(colours_of_pair.size()), pairs);
  }
  EXPECT_EQ(StyleFor(0x1F, ColourDepth::kNone).pair, 0);
}

// Curses' pair 0 cannot be changed: it is light grey on black.
TEST(CellStyle, LightGreyOnBlackIsPairZero) {
  for (ColourDepth depth : {ColourDepth::kSixteen, ColourDepth::kEight}) {
    SCOPED_TRACE(static_cast<int>(depth));
    EXPECT_EQ(StyleFor(0x07, depth).pair, 0);
  }
}

}  // namespace
}  // namespace rx11
