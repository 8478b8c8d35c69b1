#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/keyboard.h"
#include "platform/pc/line_input.h"
#include "platform/pc/screen.h"

namespace rx11 {

// The text console the program's logic works on: the screen model and the keyboard, with the
// CRT-style operations of the PC. Ctrl-Break (Ctrl-C) takes effect at the next key read or
// screen write: the keyboard buffer is emptied, "^C" and a line end are written, and the
// program ends with ProgramExit(255).
class TextConsole {
 public:
  TextConsole(Screen& screen, Keyboard& keyboard) : screen_(screen), keyboard_(keyboard) {}

  void Window(int x1, int y1, int x2, int y2);
  void TextColor(uint8_t colour);
  void TextBackground(uint8_t colour);
  void ClrScr();
  int WhereX() const { return screen_.CursorX(); }
  int WhereY() const { return screen_.CursorY(); }
  void GotoXY(int x, int y);

  void Write(char c);
  void Write(std::string_view text);
  void Write(long value);  // plain decimal
  void Write(int value) { Write(static_cast<long>(value)); }
  void WriteLn();
  void WriteLn(std::string_view text);
  // Writes every byte as a character, control codes included (text read from a file).
  void WriteGlyphs(std::string_view text);

  // Whether a key waits, without taking it.
  bool KeyPressed();
  // Takes one code without echo (an extended key gives 0, then its scan code).
  uint8_t ReadKey();
  // Reads an edited line with echo and keeps its first `max_length` characters.
  std::string ReadLine(size_t max_length);

  // Ends the program as Ctrl-Break does when Ctrl-C was pressed; otherwise returns.
  void CheckBreak();

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

 private:
  Screen& screen_;
  Keyboard& keyboard_;
  LineInput line_input_;
};

}  // namespace rx11
