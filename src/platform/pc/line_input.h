#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace rx11 {

class Keyboard;
class Screen;

// The DOS edited line input: up to 126 characters, echoed on the screen as typed.
// Backspace (08) or Ctrl-S removes the last character, Esc or Ctrl-A all of them; Ctrl-D
// brings back the next character of the line typed before (the template) and Ctrl-F all the
// rest of it; Enter (0D) ends the line and moves the cursor to the start of the next row.
// Extended keys and the other control characters (Tab included) are ignored; codes from 7F
// up are ordinary characters. One editor keeps the template for every read, so the recall
// keys work across prompts.
class LineInput {
 public:
  static constexpr size_t kMaxLength = 126;

  // Reads one line, echoing on `screen`; `check_break` runs before each key read and each
  // echo.
  std::string Read(Keyboard& keyboard, Screen& screen, const std::function<void()>& check_break);

 private:
  std::string template_;
};

}  // namespace rx11
