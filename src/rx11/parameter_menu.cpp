#include "rx11/parameter_menu.h"

#include <array>
#include <string_view>

#include "console/prompts.h"
#include "rx11/menu_screen.h"
#include "rx11/messages.h"
#include "rx11/selectors.h"

namespace rx11 {
namespace {

constexpr std::array<std::string_view, 9> kItemTexts = {"1. Drum MIDI Channel",
                                                        "2. Drum MIDI Note",
                                                        "3. Drum Instrument Level",
                                                        "4. Drum Accent Level",
                                                        "5. Drum PAN",
                                                        "6. Total Volume",
                                                        "7. Instrument Change",
                                                        "8. Set System Exclusive Available",
                                                        "9. Metronome"};

// A per-drum item: its parameter base (plus the drum index), its value prompt and range.
struct DrumItem {
  uint8_t parameter_base;
  std::string_view prompt;
  uint8_t lo;
  uint8_t hi;
};

constexpr std::array<DrumItem, 5> kDrumItems = {{
    {message::kParamDrumChannel, "Enter the MIDI Channel (1-16) : ", 1, 16},
    {message::kParamDrumNote, "Enter the MIDI Note (36-99) : ", 36, 99},
    {message::kParamDrumLevel, "Enter the Instrument Level (0-31) : ", 0, 31},
    {message::kParamDrumAccent, "Enter the Accent Level (0-31) : ", 0, 31},
    {message::kParamDrumPan, "Enter the Pan Setting (1-15) : ", 1, 15},
}};

constexpr char kPanItem = '5';
constexpr char kChannelItem = '1';
constexpr int kQuestionRow = 16;
constexpr int kSecondQuestionRow = 18;
constexpr int kAccentEchoColumn = 51;
constexpr uint8_t kAccentBit = 32;  // the metronome level 0-31 is sent plus 32 when accented

void DrawMenu(TextConsole& con) {
  ResetScreen(con);
  DrawMenuScreen(con, "Parameter Change Selection Menu:", "", kItemTexts,
                 "Select 1-9, Q to Quit : ");
}

// Items 1-5: a drum, then its value.
void AskDrumSetting(Pc& pc, char key, bool& quit, uint8_t& p, uint8_t& v) {
  const DrumItem& item = kDrumItems[key - '1'];
  p = static_cast<uint8_t>(item.parameter_base + SelectDrum(pc, quit));
  if (quit) return;
  TextConsole& con = pc.console;
  if (key == kPanItem) {
    con.WriteLn("1 - L=15 R=01, 8 - L=08 R=08, 15 - L=01 R=15");
    con.WriteLn();
  }
  con.Write(item.prompt);
  v = ReadNumber(con, item.lo, item.hi);
  // The instrument counts MIDI channels from 0.
  if (key == kChannelItem) --v;
}

void AskTotalVolume(TextConsole& con, uint8_t& p, uint8_t& v) {
  p = message::kParamTotalVolume;
  con.GotoXY(1, kQuestionRow);
  con.Write("Enter the Total Volume Level (0-63) : ");
  v = ReadNumber(con, 0, 63);
}

// Y, N or Q, each key echoed behind the question.
char ReadAccent(TextConsole& con) {
  con.GotoXY(1, kQuestionRow);
  con.Write("Will the Metronome be Accented (Y/N, Q to Quit) : ");
  char answer;
  do {
    answer = UpperCase(static_cast<char>(con.ReadKey()));
    con.GotoXY(kAccentEchoColumn, kQuestionRow);
    con.Write(answer);
  } while (answer != 'Y' && answer != 'N' && answer != 'Q');
  return answer;
}

void AskMetronome(TextConsole& con, bool& quit, uint8_t& p, uint8_t& v) {
  p = message::kParamMetronome;
  const char accent = ReadAccent(con);
  if (accent == 'Q') quit = true;
  if (quit) return;
  con.GotoXY(1, kSecondQuestionRow);
  con.Write("Enter the Metronome Volume Level (0-31) : ");
  v = ReadNumber(con, 0, 31);
  if (accent == 'Y') v = static_cast<uint8_t>(v + kAccentBit);
}

// Asks the questions of item `key`; sets `quit` when one of them was answered Q.
void AskItem(Pc& pc, char key, bool& quit, uint8_t& p, uint8_t& v) {
  switch (key) {
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
      AskDrumSetting(pc, key, quit, p, v);
      break;
    case '6':
      AskTotalVolume(pc.console, p, v);
      break;
    case '7':
      SelectInstrument(pc, quit, p, v);
      break;
    case '8':
      p = message::kParamSysExAvailable;
      v = 0;
      break;
    case '9':
      AskMetronome(pc.console, quit, p, v);
      break;
  }
}

}  // namespace

void ParameterMenu(Pc& pc, uint8_t channel) {
  SendSysExBreak(pc, channel);
  for (;;) {
    bool quit = false;
    DrawMenu(pc.console);
    const char key = ReadChoice(pc.console, '1', '9');
    if (key == 'Q') return;
    uint8_t p = 0;
    uint8_t v = 0;
    AskItem(pc, key, quit, p, v);
    if (!quit) SendParameterChange(pc, channel, p, v);
  }
}

}  // namespace rx11
