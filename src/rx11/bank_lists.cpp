#include "rx11/bank_lists.h"

#include <string_view>

#include "console/colours.h"
#include "console/prompts.h"

namespace rx11 {
namespace {

constexpr int kListTop = 14;

struct BankList {
  uint8_t background;
  Description& (*desc)(BankRecord&);
  std::string_view prompt;
};

constexpr BankList kPatternList = {colour::kCyan, PatternDescOf,
                                   "Select a Pattern/Song Bank Number (0-9, Q to Quit) : "};
// "Paramater" is the DOS program's own text, kept exactly: its users know the screen so.
constexpr BankList kParameterList = {colour::kMagenta, ParamDescOf,
                                     "Select a Paramater Bank Number (0-9, Q to Quit) : "};

// Descriptions are bytes from the file: shown as glyphs, so that none acts as a control code.
void ListBanks(Pc& pc, BankFile& file, BankRecord& rec, const BankList& list) {
  TextConsole& con = pc.console;
  for (uint8_t k = 0; k < kBankCount; ++k) {
    ReadBank(pc, file, k, rec);
    con.Write(static_cast<long>(k));
    con.Write(" - ");
    con.WriteGlyphs(ShownText(list.desc(rec)));
    con.WriteLn();
  }
}

void SelectBank(Pc& pc, bool& quit, BankFile& file, uint8_t& bank, BankRecord& rec,
                const BankList& list) {
  TextConsole& con = pc.console;
  OpenSelectionWindow(con, kListTop, Screen::kRows, list.background);
  ListBanks(pc, file, rec, list);
  con.WriteLn();
  con.Write(list.prompt);
  const char key = ReadChoice(con, '0', '9');
  // Set for Q too, to 33 ('Q' - '0'), as in the DOS program: after Q the caller looks at `quit`
  // and never at `bank`.
  bank = static_cast<uint8_t>(key - '0');
  if (key == 'Q') quit = true;
  ResetScreen(con);
  con.GotoXY(1, kMessageRow);
}

}  // namespace

void SelectPatternBank(Pc& pc, bool& quit, BankFile& file, uint8_t& bank, BankRecord& rec) {
  SelectBank(pc, quit, file, bank, rec, kPatternList);
}

void SelectParameterBank(Pc& pc, bool& quit, BankFile& file, uint8_t& bank, BankRecord& rec) {
  SelectBank(pc, quit, file, bank, rec, kParameterList);
}

}  // namespace rx11
