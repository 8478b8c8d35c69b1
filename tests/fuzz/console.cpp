// The screen model and the text console against a model of the PC's text screen: the input is a
// script of console operations (window, colours, cursor, writes of every kind, keys and
// Ctrl-Break), and after each one every cell, the cursor, the window and the attribute must be
// what the model says.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_console.h"
#include "platform/program_exit.h"
#include "support/fakes.h"

namespace {

using rx11::Cell;
using rx11::Screen;

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The PC's text screen as the BIOS and CRT rules describe it: a window the cursor lives in
// (1-based, relative to the window), writes that wrap at the window's right edge and scroll its
// rows up at its foot.
struct ModelScreen {
  std::array<std::array<Cell, kColumns>, kRows> cells{};
  int left = 1, top = 1, right = kColumns, bottom = kRows;
  int x = 1, y = 1;
  uint8_t attribute = 0x07;
  int bells = 0;

  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }

  void Window(int x1, int y1, int x2, int y2) {
    if (x1 < 1 || x1 > x2 || x2 > kColumns || y1 < 1 || y1 > y2 || y2 > kRows) return;
    left = x1, top = y1, right = x2, bottom = y2;
    x = y = 1;
  }
  void Clear() {
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) At(column, row) = Cell{' ', attribute};
    }
    x = y = 1;
  }
  void GotoXY(int to_x, int to_y) {
    if (to_x >= 1 && to_x <= Width() && to_y >= 1 && to_y <= Height()) x = to_x, y = to_y;
  }
  Cell& At(int column, int row) { return cells[row - 1][column - 1]; }

  void Put(uint8_t b) {
    if (b == 7) {
      ++bells;
    } else if (b == 8) {
      if (x > 1) --x;
    } else if (b == 10) {
      LineFeed();
    } else if (b == 13) {
      x = 1;
    } else {
      Glyph(b);
    }
  }
  void Put(std::string_view text) {
    for (char c : text) Put(static_cast<uint8_t>(c));
  }
  void Glyph(uint8_t b) {
    At(left + x - 1, top + y - 1) = Cell{b, attribute};
    if (x < Width()) {
      ++x;
    } else {
      x = 1;
      LineFeed();
    }
  }
  void LineFeed() {
    if (y < Height()) {
      ++y;
      return;
    }
    for (int row = top; row < bottom; ++row) {
      for (int column = left; column <= right; ++column) At(column, row) = At(column, row + 1);
    }
    for (int column = left; column <= right; ++column) At(column, bottom) = Cell{' ', attribute};
  }
};

// What the console and the model hold after an operation, for the comparison.
struct Snapshot {
  std::array<Cell, kColumns * kRows> cells;
  int x, y, left, top, right, bottom;
  uint8_t attribute;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Of(const Screen& s) {
  Snapshot shot{};
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      shot.cells[(row - 1) * kColumns + column - 1] = s.At(column, row);
    }
  }
  shot.x = s.CursorX(), shot.y = s.CursorY();
  shot.left = s.WindowLeft(), shot.top = s.WindowTop();
  shot.right = s.WindowRight(), shot.bottom = s.WindowBottom();
  shot.attribute = s.Attribute();
  return shot;
}

Snapshot Of(ModelScreen& m) {
  Snapshot shot{};
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      shot.cells[(row - 1) * kColumns + column - 1] = m.At(column, row);
    }
  }
  shot.x = m.x, shot.y = m.y, shot.left = m.left, shot.top = m.top;
  shot.right = m.right, shot.bottom = m.bottom, shot.attribute = m.attribute;
  return shot;
}

std::string Difference(const Snapshot& got, const Snapshot& expected) {
  for (size_t i = 0; i < got.cells.size(); ++i) {
    if (got.cells[i] == expected.cells[i]) continue;
    return "cell " + std::to_string(i % kColumns + 1) + "," + std::to_string(i / kColumns + 1) +
           " holds " + std::to_string(got.cells[i].ch) + "/" + std::to_string(got.cells[i].attr) +
           ", expected " + std::to_string(expected.cells[i].ch) + "/" +
           std::to_string(expected.cells[i].attr);
  }
  return "cursor " + std::to_string(got.x) + "," + std::to_string(got.y) + " expected " +
         std::to_string(expected.x) + "," + std::to_string(expected.y) + "; window " +
         std::to_string(got.left) + "," + std::to_string(got.top) + "-" +
         std::to_string(got.right) + "," + std::to_string(got.bottom) + " expected " +
         std::to_string(expected.left) + "," + std::to_string(expected.top) + "-" +
         std::to_string(expected.right) + "," + std::to_string(expected.bottom) + "; attribute " +
         std::to_string(got.attribute) + " expected " + std::to_string(expected.attribute);
}

// Coordinates around the screen's edges and beyond them, as a careless caller might give.
int Coordinate(rx11::fuzz::Input& in) {
  return static_cast<int>(in.Byte() % 90) - 4;
}

long Number(rx11::fuzz::Input& in) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | in.Byte();
  return static_cast<long>(bits);
}

// One run: the console, its keyboard and the model side by side.
class Run {
 public:
  explicit Run(rx11::fuzz::Input& in) : in_(in) {}

  // Returns false once the program has ended (Ctrl-Break).
  bool Step() {
    const uint8_t op = in_.Byte() % 14;
    try {
      Apply(op);
      RX11_FUZZ_CHECK(!break_pending_ || !ChecksBreak(op),
                      "Ctrl-Break did not end operation " + std::to_string(op));
    } catch (const rx11::ProgramExit& e) {
      RX11_FUZZ_CHECK(break_pending_ && ChecksBreak(op),
                      "operation " + std::to_string(op) + " ended the program: " + e.what());
      RX11_FUZZ_CHECK(e.status() == rx11::exit_status::kBreak, std::to_string(e.status()));
      RX11_FUZZ_CHECK(keyboard_.Pending() == 0, "the keyboard buffer was not emptied");
      model_.Put("^C\r\n");
      return false;
    }
    CompareCursor(op);
    if (++steps_ % kStepsBetweenFullChecks == 0) CompareAll();
    return true;
  }

  // Every cell against the model; a changed cell or cursor shows in the generation.
  void CompareAll() {
    const Snapshot got = Of(screen_);
    const Snapshot expected = Of(model_);
    RX11_FUZZ_CHECK(got == expected, "after " + std::to_string(steps_) +
                                         " operations: " + Difference(got, expected));
    const bool changed = got.cells != last_.cells || got.x != last_.x || got.y != last_.y;
    RX11_FUZZ_CHECK(!changed || screen_.Generation() != last_generation_, "an unseen change");
    last_ = got;
    last_generation_ = screen_.Generation();
  }

 private:
  // The operations that end the program when Ctrl-Break was pressed.
  static bool ChecksBreak(uint8_t op) { return op >= 5 && op <= 12; }

  void Apply(uint8_t op) {
    switch (op) {
      case 0: {
        const int x1 = Coordinate(in_), y1 = Coordinate(in_), x2 = Coordinate(in_);
        const int y2 = Coordinate(in_);
        console_.Window(x1, y1, x2, y2);
        model_.Window(x1, y1, x2, y2);
        break;
      }
      case 1: {
        const uint8_t colour = in_.Byte();
        console_.TextColor(colour);
        model_.attribute = static_cast<uint8_t>((model_.attribute & 0xF0) | (colour & 0x0F));
        break;
      }
      case 2: {
        const uint8_t colour = in_.Byte();
        console_.TextBackground(colour);
        model_.attribute = static_cast<uint8_t>((model_.attribute & 0x0F) | (colour & 0x0F) << 4);
        break;
      }
      case 3:
        console_.ClrScr();
        model_.Clear();
        break;
      case 4: {
        const int x = Coordinate(in_), y = Coordinate(in_);
        console_.GotoXY(x, y);
        model_.GotoXY(x, y);
        RX11_FUZZ_CHECK(console_.WhereX() == model_.x && console_.WhereY() == model_.y, "WhereXY");
        break;
      }
      case 5: {
        const auto c = static_cast<char>(in_.Byte());
        console_.Write(c);
        model_.Put(static_cast<uint8_t>(c));
        break;
      }
      case 6: {
        const std::string text = in_.Text(in_.Byte());
        console_.Write(std::string_view(text));
        model_.Put(text);
        break;
      }
      case 7: {
        const long value = Number(in_);
        console_.Write(value);
        model_.Put(std::to_string(value));
        break;
      }
      case 8:
        console_.WriteLn();
        model_.Put("\r\n");
        break;
      case 9: {
        const std::string text = in_.Text(in_.Byte());
        console_.WriteLn(text);
        model_.Put(text);
        model_.Put("\r\n");
        break;
      }
      case 10: {
        const std::string text = in_.Text(in_.Byte());
        console_.WriteGlyphs(text);
        for (char c : text) model_.Glyph(static_cast<uint8_t>(c));
        break;
      }
      case 11: {
        const bool waiting = console_.KeyPressed();
        RX11_FUZZ_CHECK(waiting == !keys_.empty(), "KeyPressed " + std::to_string(waiting));
        break;
      }
      case 12:
        if (keys_.empty() && !break_pending_) break;  // it would wait for ever
        {
          const uint8_t code = console_.ReadKey();
          RX11_FUZZ_CHECK(!keys_.empty() && code == keys_.front(),
                          "ReadKey " + std::to_string(code));
          keys_.pop_front();
        }
        break;
      case 13:
        if (in_.Byte() % 4 == 0) {
          keyboard_.Break();
          break_pending_ = true;
        } else {
          const uint8_t code = in_.Byte();
          keyboard_.Key(code);
          keys_.push_back(code);
        }
        break;
    }
  }

  // The cursor, the window, the attribute and the bells after each operation.
  void CompareCursor(uint8_t op) {
    const bool moved = screen_.CursorX() != last_x_ || screen_.CursorY() != last_y_;
    RX11_FUZZ_CHECK(!moved || screen_.Generation() != cursor_generation_, "an unseen move");
    last_x_ = screen_.CursorX(), last_y_ = screen_.CursorY();
    cursor_generation_ = screen_.Generation();
    const bool same = screen_.CursorX() == model_.x && screen_.CursorY() == model_.y &&
                      screen_.WindowLeft() == model_.left && screen_.WindowTop() == model_.top &&
                      screen_.WindowRight() == model_.right &&
                      screen_.WindowBottom() == model_.bottom &&
                      screen_.Attribute() == model_.attribute;
    RX11_FUZZ_CHECK(
        same, "after operation " + std::to_string(op) + ": " + Difference(Of(screen_), Of(model_)));
    RX11_FUZZ_CHECK(screen_.TakeBells() == model_.bells, "bells after " + std::to_string(op));
    model_.bells = 0;
  }

  // A whole-screen comparison reads 2000 cells, so it is made every few operations and at the
  // end: a wrong cell mostly stays wrong until something writes over it.
  static constexpr unsigned kStepsBetweenFullChecks = 8;

  rx11::fuzz::Input& in_;
  Screen screen_;
  rx11::testing::ScriptedKeyboard keyboard_;
  rx11::TextConsole console_{screen_, keyboard_};
  ModelScreen model_ = [] {
    ModelScreen m;
    for (auto& row : m.cells) row.fill(Cell{' ', 0x07});
    return m;
  }();
  std::deque<uint8_t> keys_;
  bool break_pending_ = false;
  unsigned steps_ = 0;
  Snapshot last_ = Of(screen_);
  uint64_t last_generation_ = 0;
  int last_x_ = 1, last_y_ = 1;
  uint64_t cursor_generation_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rx11::fuzz::Input in(data, size);
  Run run(in);
  while (!in.Empty() && run.Step()) {
  }
  run.CompareAll();
  return 0;
}
