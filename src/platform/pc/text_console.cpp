/*
 * Forwards console operations to the screen model and the keyboard, and calls CheckBreak before
 * each write and key read. Window, colour, clearing and cursor calls do not check, so a pending
 * Ctrl-C stays pending through them.
 */
#include "platform/pc/text_console.h"

#include "platform/program_exit.h"

namespace rx11 {

void TextConsole::Window(int x1, int y1, int x2, int y2) {
  screen_.SetWindow(x1, y1, x2, y2);
}

void TextConsole::TextColor(uint8_t colour) {
  screen_.SetTextColor(colour & 0x0F);
}

void TextConsole::TextBackground(uint8_t colour) {
  screen_.SetBackground(colour & 0x0F);
}

void TextConsole::ClrScr() {
  screen_.ClearWindow();
}

void TextConsole::GotoXY(int x, int y) {
  screen_.MoveCursor(x, y);
}

void TextConsole::Write(char c) {
  CheckBreak();
  screen_.Put(static_cast<uint8_t>(c));
}

void TextConsole::Write(std::string_view text) {
  CheckBreak();
  screen_.Put(text);
}

void TextConsole::Write(long value) {
  CheckBreak();
  screen_.PutNumber(value);
}

void TextConsole::WriteLn() {
  CheckBreak();
  screen_.NewLine();
}

void TextConsole::WriteLn(std::string_view text) {
  CheckBreak();
  screen_.Put(text);
  screen_.NewLine();
}

void TextConsole::WriteGlyphs(std::string_view text) {
  CheckBreak();
  for (char c : text) screen_.PutGlyph(static_cast<uint8_t>(c));
}

bool TextConsole::KeyPressed() {
  CheckBreak();
  return keyboard_.KeyWaiting();
}

// Ctrl-C that arrives while the keyboard waits ends the program before its key is acted on.
uint8_t TextConsole::ReadKey() {
  CheckBreak();
  uint8_t code = keyboard_.NextKey();
  CheckBreak();
  return code;
}

std::string TextConsole::ReadLine(size_t max_length) {
  // The editor gets CheckBreak as a callback, so Ctrl-C also works in the middle of a line. The
  // cut below affects only the result: with max_length 3, typing HELLO returns HEL, while the
  // recall keys still offer HELLO.
  std::string line = line_input_.Read(keyboard_, screen_, [this] { CheckBreak(); });
  if (line.size() > max_length) line.resize(max_length);
  return line;
}

void TextConsole::CheckBreak() {
  // TakeBreak clears the press, so one Ctrl-C throws only once.
  if (!keyboard_.TakeBreak()) return;
  keyboard_.Flush();
  screen_.Put("^C");
  screen_.NewLine();
  Fail(exit_status::kBreak, "^C");
}

}  // namespace rx11
