/*
 * Prepares the console's windows and colours, and reads a key or a number at the cursor until the
 * answer is acceptable. Both readers note the cursor's place on entry and go back to it for each
 * attempt, so a new answer overwrites the rejected one.
 */
#include "console/prompts.h"

#include <string>

#include "console/colours.h"
#include "console/number.h"

namespace rx11 {

char UpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

namespace {

constexpr int kLastColumn = 80;
constexpr size_t kNumberLineLength = 255;

bool InRange(char c, char lo, char hi) {
  // Codes are compared unsigned, so 128 and above count as higher than the letters even where char
  // is signed.
  auto code = static_cast<unsigned char>(c);
  return static_cast<unsigned char>(lo) <= code && code <= static_cast<unsigned char>(hi);
}

void BlankField(TextConsole& con, int x, int y) {
  con.GotoXY(x, y);
  // Blanking runs to the last column so that nothing of a longer rejected line stays behind.
  for (int column = x; column <= kLastColumn; ++column) con.Write(' ');
  con.GotoXY(x, y);
}

}  // namespace

void ResetScreen(TextConsole& con) {
  con.TextBackground(colour::kBlack);
  con.TextColor(colour::kWhite);
  con.Window(1, 1, Screen::kColumns, Screen::kRows);
  con.GotoXY(1, 1);
}

// The text colour is set after the clear, so the cleared cells keep the old one: only the
// background shows on a blank.
void OpenSelectionWindow(TextConsole& con, int top, int bottom, uint8_t background) {
  con.Window(1, top, Screen::kColumns, bottom);
  con.TextBackground(background);
  con.ClrScr();
  con.TextColor(colour::kBlack);
}

char ReadChoice(TextConsole& con, char lo, char hi) {
  int x = con.WhereX();
  int y = con.WhereY();
  for (;;) {
    char key = UpperCase(static_cast<char>(con.ReadKey()));
    con.Write(key);
    con.GotoXY(x, y);
    // The key is already upper-cased, so the range must be given in capitals: with 'A' to 'D', a
    // typed c returns 'C'.
    if (InRange(key, lo, hi) || key == 'Q') return key;
  }
}

uint8_t ReadNumber(TextConsole& con, uint8_t lo, uint8_t hi) {
  int x = con.WhereX();
  int y = con.WhereY();
  for (;;) {
    BlankField(con, x, y);
    std::string line = con.ReadLine(kNumberLineLength);
    int32_t value = 0;
    // The status has to be tested as well as the range, because a rejected text (an empty line
    // too) leaves 0 in `value`, which a range starting at 0 would accept.
    if (ParseNumber(line, value) == 0 && lo <= value && value <= hi) {
      return static_cast<uint8_t>(value);
    }
  }
}

}  // namespace rx11
