/*
 * Turns a key press into a drum index or an instrument change: a window lists the choices,
 * ReadChoice waits for a key, and the key's distance from the first valid one is the index. An
 * instrument takes two such questions, group and then variation, and the second depends on the
 * first. Both selectors end with ResetScreen, on Q as well, so the caller gets the whole screen
 * back.
 */
#include "rx11/selectors.h"

#include <span>
#include <string_view>

#include "console/colours.h"
#include "console/prompts.h"
#include "rx11/drums.h"
#include "rx11/parameters.h"

namespace rx11 {
namespace {

// Each window holds its choices, an empty line and the prompt: rows 20-25 leave four lines for the
// drums, rows 21-25 three for the groups.
constexpr int kDrumWindowTop = 20;
constexpr int kGroupWindowTop = 21;
constexpr int kVariationWindowTop = 16;
constexpr int kVariationWindowBottom = 19;
constexpr int kValuePromptRow = 16;

// A selection window from `top` to the foot of the screen, black on cyan, listing `lines`
// with one empty line and `prompt` below them.
void ShowChoices(TextConsole& con, int top, std::span<const std::string_view> lines,
                 std::string_view prompt) {
  OpenSelectionWindow(con, top, Screen::kRows, colour::kCyan);
  for (std::string_view line : lines) con.WriteLn(line);
  con.WriteLn();
  con.Write(prompt);
}

// The variation window of `group`; returns the variation key, or Q.
char ReadVariation(TextConsole& con, const InstrumentGroup& group) {
  for (uint8_t i = 0; i < group.line_count; ++i) con.WriteLn(group.variation_lines[i]);
  // Rows count from the window's top, so 19 - 16 + 1 = 4 is its last row.
  con.GotoXY(1, kVariationWindowBottom - kVariationWindowTop + 1);
  con.Write("Select a Drum (1-");
  con.Write(static_cast<long>(group.variation_count));
  con.Write(", Q to Quit) : ");
  // One key is the whole answer: with 5 variations the last key is '5', so a group can offer no
  // more than 9.
  const char last = static_cast<char>(kFirstVariationKey + group.variation_count - 1);
  return ReadChoice(con, kFirstVariationKey, last);
}

}  // namespace

uint8_t SelectDrum(Pc& pc, bool& quit) {
  TextConsole& con = pc.console;
  ShowChoices(con, kDrumWindowTop, kDrumGridLines, "Select a Drum (A-P, Q to Quit) : ");
  const char key = ReadChoice(con, kFirstDrumKey, kLastDrumKey);
  // After Q this stays 0, which is also drum A, so the caller must test `quit` before using the
  // index.
  uint8_t index = 0;
  if (key == 'Q') {
    quit = true;
  } else {
    index = static_cast<uint8_t>(key - kFirstDrumKey);
  }
  ResetScreen(con);
  con.GotoXY(1, kValuePromptRow);
  return index;
}

void SelectInstrument(Pc& pc, bool& quit, uint8_t& param, uint8_t& value) {
  TextConsole& con = pc.console;
  ShowChoices(con, kGroupWindowTop, kGroupGridLines, "Select a Drum (1-9, Q to Quit) : ");
  const char group_key = ReadChoice(con, kFirstGroupKey, kLastGroupKey);
  if (group_key == 'Q') quit = true;
  OpenSelectionWindow(con, kVariationWindowTop, kVariationWindowBottom, colour::kMagenta);
  // A `quit` that is already true on entry skips the variation too, whatever group was chosen, so
  // callers pass it in false.
  if (!quit) {
    const uint8_t group = static_cast<uint8_t>(group_key - kFirstGroupKey);
    const char variation_key = ReadVariation(con, kInstrumentGroups[group]);
    if (variation_key == 'Q') {
      quit = true;
    } else {
      const ParameterSetting change =
          Instrument(group, static_cast<uint8_t>(variation_key - kFirstVariationKey));
      param = change.parameter;
      value = change.value;
    }
  }
  ResetScreen(con);
}

}  // namespace rx11
