#include "platform/pc/line_input.h"

#include <cstdint>

#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"

namespace rx11 {

namespace {

constexpr uint8_t kExtendedPrefix = 0x00;
constexpr uint8_t kCtrlA = 0x01;
constexpr uint8_t kCtrlD = 0x04;
constexpr uint8_t kCtrlF = 0x06;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kCtrlS = 0x13;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFirstCharacter = 0x20;

// One read in progress: the line so far and the template it may recall from.
struct Edit {
  Screen& screen;
  const std::function<void()>& check_break;
  const std::string& recall;
  std::string line;
};

void Append(Edit& edit, uint8_t code) {
  if (edit.line.size() >= LineInput::kMaxLength) return;
  edit.check_break();
  edit.line.push_back(static_cast<char>(code));
  edit.screen.Put(code);
}

bool CanRecall(const Edit& edit) {
  return edit.line.size() < edit.recall.size() && edit.line.size() < LineInput::kMaxLength;
}

void RecallOne(Edit& edit) {
  if (CanRecall(edit)) Append(edit, static_cast<uint8_t>(edit.recall[edit.line.size()]));
}

void RecallRest(Edit& edit) {
  while (CanRecall(edit)) RecallOne(edit);
}

// The echo of every character took exactly one cell, so when the cursor stands in the first
// column the last character is in the last column of the row above (the line wrapped there).
void EraseLast(Edit& edit) {
  if (edit.line.empty()) return;
  edit.check_break();
  edit.line.pop_back();
  Screen& screen = edit.screen;
  if (screen.CursorX() > 1) {
    screen.Put(kBackspace);
    screen.Put(' ');
    screen.Put(kBackspace);
    return;
  }
  if (screen.CursorY() == 1) return;
  int x = screen.WindowRight() - screen.WindowLeft() + 1;
  int y = screen.CursorY() - 1;
  screen.MoveCursor(x, y);
  screen.Put(' ');
  screen.MoveCursor(x, y);
}

void EraseAll(Edit& edit) {
  while (!edit.line.empty()) EraseLast(edit);
}

// Returns true when the key ends the line.
bool Apply(Edit& edit, Keyboard& keyboard, uint8_t code) {
  switch (code) {
    case kExtendedPrefix:
      edit.check_break();
      keyboard.NextKey();
      return false;
    case kEnter:
      edit.check_break();
      edit.screen.NewLine();
      return true;
    case kBackspace:
    case kCtrlS:
      EraseLast(edit);
      return false;
    case kEsc:
    case kCtrlA:
      EraseAll(edit);
      return false;
    case kCtrlD:
      RecallOne(edit);
      return false;
    case kCtrlF:
      RecallRest(edit);
      return false;
    default:
      if (code >= kFirstCharacter) Append(edit, code);
      return false;
  }
}

}  // namespace

std::string LineInput::Read(Keyboard& keyboard, Screen& screen,
                            const std::function<void()>& check_break) {
  Edit edit{screen, check_break, template_, {}};
  for (;;) {
    check_break();
    if (Apply(edit, keyboard, keyboard.NextKey())) break;
  }
  template_ = edit.line;
  return template_;
}

}  // namespace rx11
