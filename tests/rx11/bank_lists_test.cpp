/*
 * Runs the two bank selection lists against a console, keyboard and bank file held in a rig, and
 * checks the screen, the result and the file afterwards. Each test builds a rig from file bytes,
 * opens the bank file, and queues keys where a choice is expected, before it calls a selector. The
 * selector reads the ten records in order, shows one line for each, then takes keys until one is a
 * digit or Q. Both lists share one table of expectations, so a rule tested through it holds for
 * either half of a record.
 */
#include "rx11/bank_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program_exit.h"
#include "support/bank_rig.h"
#include "support/screen_checks.h"

namespace rx11 {
namespace {

using testing::BankRig;
using testing::DescribedBanks;
using testing::Half;
using testing::kWhiteOnBlack;
using testing::Row;
using testing::SetDescription;

// In a text attribute the high hex digit is the background and the low one the foreground: 0x30 is
// cyan (3) behind black (0).
constexpr uint8_t kBlackOnCyan = 0x30;
constexpr uint8_t kBlackOnMagenta = 0x50;

using Selector = void (*)(Pc&, bool&, BankFile&, uint8_t&, BankRecord&);

struct ListCase {
  const char* name;
  Selector select;
  uint8_t attr;
  std::string prefix;  // of each description
  // The bank whose description is empty in this half; its line still appears, as the number and
  // dash alone.
  uint8_t empty_bank;
  const char* prompt;
};

const ListCase kLists[] = {
    {"pattern/song", SelectPatternBank, kBlackOnCyan, "Song ", 3,
     "Select a Pattern/Song Bank Number (0-9, Q to Quit) : "},
    {"parameter", SelectParameterBank, kBlackOnMagenta, "Kit ", 6,
     "Select a Paramater Bank Number (0-9, Q to Quit) : "},
};

TEST(BankLists, ListTheTenDescriptionsOfTheirHalfInTheirColourOnRowsFourteenToTwentyFive) {
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.name);
    BankRig b(DescribedBanks());
    // Starts from a blank screen, so that anything found above row 14 later was put there by the
    // list.
    b.rig.console.ClrScr();
    OpenBankFile(b.rig.pc, b.file);
    b.rig.keyboard.Type("5");
    bool quit = false;
    uint8_t bank = 0;
    BankRecord rec;
    c.select(b.rig.pc, quit, b.file, bank, rec);
    const Screen& s = b.rig.screen;
    for (uint8_t k = 0; k < 10; ++k) {
      SCOPED_TRACE("bank " + std::to_string(k));
      const std::string desc = k == c.empty_bank ? "" : c.prefix + std::to_string(k);
      // Bank k stands on row 14 + k, so bank 0 is on row 14 and bank 9 on row 23.
      EXPECT_EQ(s.RowText(14 + k), Row(std::to_string(k) + " - " + desc));
    }
    EXPECT_EQ(s.RowText(24), Row(""));
    // The accepted key is echoed straight after the prompt.
    EXPECT_EQ(s.RowText(25), Row(std::string(c.prompt) + "5"));
    EXPECT_EQ(s.RowText(13), Row(""));
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
        const Cell& cell = s.At(column, row);
        if (row < 14) {
          ASSERT_EQ(cell.attr, 0x07);
        } else if (cell.ch != ' ') {
          ASSERT_EQ(cell.attr, c.attr);
        } else {
          // A blank shows only its background, so just the high digit is compared: with 0x30
          // expected, a space stored as 0x3F would pass too.
          ASSERT_EQ(cell.attr & 0xF0, c.attr & 0xF0);
        }
      }
    }
  }
}

TEST(BankLists, ReturnTheBankChosenOrQuitAndLeaveTheScreenResetAtRowEleven) {
  struct Case {
    const char* keys;
    bool quit;
    uint8_t bank;
  };
  // Keys that are neither a digit nor Q are skipped: "x9" chooses 9 and "AQ" quits. Q counts in
  // both cases.
  const Case cases[] = {{"0", false, 0}, {"x9", false, 9}, {"q", true, 0}, {"AQ", true, 0}};
  for (const ListCase& list : kLists) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(list.name) + " keys " + c.keys);
      BankRig b(DescribedBanks());
      OpenBankFile(b.rig.pc, b.file);
      b.rig.keyboard.Type(c.keys);
      bool quit = false;
      // 0xFF is no bank number, so a selector that never stored its choice could not pass as
      // having chosen bank 0.
      uint8_t bank = 0xFF;
      BankRecord rec;
      list.select(b.rig.pc, quit, b.file, bank, rec);
      EXPECT_EQ(quit, c.quit);
      if (!c.quit) {
        EXPECT_EQ(bank, c.bank);
      }
      // Nothing is left queued, so the skipped key was consumed along with the one that decided.
      EXPECT_EQ(b.rig.keyboard.Pending(), 0u);
      const Screen& s = b.rig.screen;
      EXPECT_EQ(s.WindowTop(), 1);
      EXPECT_EQ(s.WindowBottom(), 25);
      EXPECT_EQ(s.WindowLeft(), 1);
      EXPECT_EQ(s.WindowRight(), 80);
      EXPECT_EQ(s.Attribute(), kWhiteOnBlack);
      EXPECT_EQ(s.CursorX(), 1);
      EXPECT_EQ(s.CursorY(), 11);
      // The record buffer ends up holding bank 9, the last one read for the list, whatever was
      // chosen. A caller that wants the chosen bank has to read it itself.
      EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&rec),
                               DescribedBanks().data() + 9 * kBankRecordSize, kBankRecordSize));
    }
  }
}

// Selectors only ever set the flag, so a caller must clear it before the call. The bank is still
// stored when the flag was already true.
TEST(BankLists, DoNotClearQuit) {
  BankRig b(DescribedBanks());
  OpenBankFile(b.rig.pc, b.file);
  b.rig.keyboard.Type("4");
  bool quit = true;
  uint8_t bank = 0;
  BankRecord rec;
  SelectPatternBank(b.rig.pc, quit, b.file, bank, rec);
  EXPECT_TRUE(quit);
  EXPECT_EQ(bank, 4);
}

// Description bytes come from the file: a bell, a line end or a length byte beyond 25 must
// neither act nor spill over.
TEST(BankLists, ShowDescriptionBytesAsGlyphsAndAtMostTwentyFiveOfThem) {
  std::vector<uint8_t> file = DescribedBanks();
  const std::string full(25, 'L');
  SetDescription(file, 1, Half::kPatternSong, full);
  // The length byte says 200 while the field holds 25 characters; the line must stop after the
  // 25th.
  SetDescription(file, 2, Half::kPatternSong, std::string(25, 'M'), 200);
  SetDescription(file, 4, Half::kPatternSong, "a\rb\nc\a\bd");
  BankRig b(file);
  OpenBankFile(b.rig.pc, b.file);
  b.rig.keyboard.Type("q");
  bool quit = false;
  uint8_t bank = 0;
  BankRecord rec;
  SelectPatternBank(b.rig.pc, quit, b.file, bank, rec);
  const Screen& s = b.rig.screen;
  EXPECT_EQ(s.RowText(15), Row("1 - " + full));
  EXPECT_EQ(s.RowText(16), Row("2 - " + std::string(25, 'M')));
  EXPECT_EQ(s.RowText(18), Row("4 - a\rb\nc\a\bd"));
  // The next bank's line is intact, which it would not be if the line feed in bank 4 had moved the
  // cursor.
  EXPECT_EQ(s.RowText(19), Row("5 - Song 5"));
  EXPECT_EQ(b.rig.screen.TakeBells(), 0);
}

// Record 9 missing, or present only in part: its read finds fewer than 8458 bytes.
TEST(BankLists, AFileShortOfTenWholeRecordsEndsTheProgramAfterListingBanksZeroToEight) {
  // With 8458 bytes to a record these are 76122, 76123 and 84579 bytes: no part of record 9, its
  // first byte, and all but its last. No key is queued, as the error comes before one is needed.
  for (size_t size : {9 * kBankRecordSize, 9 * kBankRecordSize + 1, 10 * kBankRecordSize - 1}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    std::vector<uint8_t> file = DescribedBanks();
    file.resize(size);
    BankRig b(file);
    OpenBankFile(b.rig.pc, b.file);
    bool quit = false;
    uint8_t bank = 0;
    BankRecord rec;
    try {
      SelectParameterBank(b.rig.pc, quit, b.file, bank, rec);
      FAIL() << "no runtime error";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status(), 100);
      EXPECT_EQ(std::string(e.what()), "Runtime error 100 at 0003:0009.");
    }
    const Screen& s = b.rig.screen;
    EXPECT_EQ(s.RowText(14), Row("0 - Kit 0"));
    EXPECT_EQ(s.RowText(22), Row("8 - Kit 8"));
    // Row 23 is where bank 9 would have been listed; the message takes its place.
    EXPECT_EQ(s.RowText(23), Row("Runtime error 100 at 0003:0009."));
    EXPECT_EQ(b.File(), file);
  }
}

}  // namespace
}  // namespace rx11
