/*
 * Runs the parameter change menu: a pass draws the screen, reads an item, asks that item's
 * questions and sends one parameter change. The questions hand back their result through a setting
 * and a quit flag that belong to the pass. A Q inside an item drops the setting and draws the menu
 * again, while a Q at the item prompt leaves.
 */
#include "rx11/parameter_menu.h"

#include <array>
#include <string_view>

#include "console/prompts.h"
#include "rx11/menu_screen.h"
#include "rx11/messages.h"
#include "rx11/parameters.h"
#include "rx11/selectors.h"

namespace rx11 {
namespace {

// The first five must stay in the order of kDrumSettings and kDrumPrompts, which AskDrumSetting
// indexes by the key.
constexpr std::array<std::string_view, 9> kItemTexts = {"1. Drum MIDI Channel",
                                                        "2. Drum MIDI Note",
                                                        "3. Drum Instrument Level",
                                                        "4. Drum Accent Level",
                                                        "5. Drum PAN",
                                                        "6. Total Volume",
                                                        "7. Instrument Change",
                                                        "8. Set System Exclusive Available",
                                                        "9. Metronome"};

// The value prompts of items 1-5, in the order of kDrumSettings.
constexpr std::array<std::string_view, kDrumSettings.size()> kDrumPrompts = {
    "Enter the MIDI Channel (1-16) : ", "Enter the MIDI Note (36-99) : ",
    "Enter the Instrument Level (0-31) : ", "Enter the Accent Level (0-31) : ",
    "Enter the Pan Setting (1-15) : "};

constexpr char kPanItem = '5';
constexpr int kQuestionRow = 16;
constexpr int kSecondQuestionRow = 18;
// The accent question fills columns 1-50, so a change to its text has to move this column too.
constexpr int kAccentEchoColumn = 51;

void DrawMenu(TextConsole& con) {
  ResetScreen(con);
  DrawMenuScreen(con, "Parameter Change Selection Menu:", "", kItemTexts,
                 "Select 1-9, Q to Quit : ");
}

// Items 1-5: a drum, then its value.
void AskDrumSetting(Pc& pc, char key, bool& quit, ParameterSetting& change) {
  // Key '3' gives index 2 for both the setting and its prompt; only '1' to '5' may come here.
  const size_t item = static_cast<size_t>(key - '1');
  const DrumSetting& setting = kDrumSettings[item];
  const uint8_t drum = SelectDrum(pc, quit);
  if (quit) return;
  TextConsole& con = pc.console;
  if (key == kPanItem) {
    // The right level equals the value typed and the left is 16 less that value, so 8 is the
    // centre.
    con.WriteLn("1 - L=15 R=01, 8 - L=08 R=08, 15 - L=01 R=15");
    con.WriteLn();
  }
  // The prompt spells out its limits as text while ReadNumber takes them from the setting's range,
  // so the two have to be changed together.
  con.Write(kDrumPrompts[item]);
  change = DrumParameter(setting, drum, ReadNumber(con, setting.range.lo, setting.range.hi));
}

// There is no quit flag here: once the number is read, the change is sent.
void AskTotalVolume(TextConsole& con, ParameterSetting& change) {
  con.GotoXY(1, kQuestionRow);
  con.Write("Enter the Total Volume Level (0-63) : ");
  change = TotalVolume(ReadNumber(con, kTotalVolumeRange.lo, kTotalVolumeRange.hi));
}

// Y, N or Q, each key echoed behind the question.
char ReadAccent(TextConsole& con) {
  con.GotoXY(1, kQuestionRow);
  con.Write("Will the Metronome be Accented (Y/N, Q to Quit) : ");
  char answer;
  do {
    answer = UpperCase(static_cast<char>(con.ReadKey()));
    // Going back to the same cell lets the next key overwrite a rejected one.
    con.GotoXY(kAccentEchoColumn, kQuestionRow);
    con.Write(answer);
  } while (answer != 'Y' && answer != 'N' && answer != 'Q');
  return answer;
}

void AskMetronome(TextConsole& con, bool& quit, ParameterSetting& change) {
  const char accent = ReadAccent(con);
  if (accent == 'Q') quit = true;
  if (quit) return;
  con.GotoXY(1, kSecondQuestionRow);
  con.Write("Enter the Metronome Volume Level (0-31) : ");
  const uint8_t level = ReadNumber(con, kMetronomeLevelRange.lo, kMetronomeLevelRange.hi);
  change = Metronome(level, accent == 'Y');
}

// Asks the questions of item `key`; sets `quit` when one of them was answered Q.
void AskItem(Pc& pc, char key, bool& quit, ParameterSetting& change) {
  switch (key) {
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
      AskDrumSetting(pc, key, quit, change);
      break;
    case '6':
      AskTotalVolume(pc.console, change);
      break;
    case '7':
      SelectInstrument(pc, quit, change.parameter, change.value);
      break;
    case '8':
      // Asks nothing, so pressing 8 sends the change at once.
      change = SysExAvailable();
      break;
    case '9':
      AskMetronome(pc.console, quit, change);
      break;
  }
}

}  // namespace

void ParameterMenu(Pc& pc, uint8_t channel) {
  SendSysExBreak(pc, channel);
  for (;;) {
    // Cleared for each pass; a flag left set by an earlier Q would stop later changes from being
    // sent.
    bool quit = false;
    DrawMenu(pc.console);
    const char key = ReadChoice(pc.console, '1', '9');
    if (key == 'Q') return;
    ParameterSetting change{};
    AskItem(pc, key, quit, change);
    // After a Q the setting may still hold its initial contents, which the user never chose.
    if (!quit) SendParameterChange(pc, channel, change.parameter, change.value);
  }
}

}  // namespace rx11
