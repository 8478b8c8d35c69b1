#pragma once

#include <cstdint>

#include "platform/pc/text_console.h"

namespace rx11 {

// Upper-cases a-z only; every other code stays as it is.
char UpperCase(char c);
// Whole screen, white on black, cursor at the top left.
void ResetScreen(TextConsole& con);
// A window over all columns on rows top..bottom, cleared to `background`, text in black.
void OpenSelectionWindow(TextConsole& con, int top, int bottom, uint8_t background);
// Reads keys, echoing each at the cursor, until one (upper-cased) lies in lo..hi or is Q.
char ReadChoice(TextConsole& con, char lo, char hi);
// Reads lines at the cursor until one converts to a number in lo..hi.
uint8_t ReadNumber(TextConsole& con, uint8_t lo, uint8_t hi);

}  // namespace rx11
