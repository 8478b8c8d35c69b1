#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rx11 {

// One character cell of the text screen: a code page 437 byte and a PC text attribute
// (low nibble the text colour, high nibble the background colour).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The model of the PC's 80x25 colour text screen: the window, the cursor and the current
// attribute, with the BIOS/CRT writing rules. Positions are 1-based; the cursor is kept
// relative to the current window, cells are addressed in whole-screen coordinates.
class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  Screen();

  // Sets the window to columns x1-x2, rows y1-y2 of the screen and the cursor to its top
  // left; a rectangle that does not fit the screen is ignored.
  void SetWindow(int x1, int y1, int x2, int y2);
  void SetTextColor(uint8_t colour);
  void SetBackground(uint8_t colour);
  uint8_t Attribute() const { return attr_; }

  // Fills the window with blanks in the current attribute; cursor to its top left.
  void ClearWindow();

  int CursorX() const { return cursor_x_; }
  int CursorY() const { return cursor_y_; }
  // Moves the cursor within the window; a position outside the window is ignored.
  void MoveCursor(int x, int y);

  // Writes one byte at the cursor. 7 rings the bell, 8 moves back one column (not past the
  // window's left edge), 10 moves to the next row, 13 to column 1; every other byte is shown.
  // Writing in the last column moves to column 1 of the next row; moving below the last row
  // scrolls the window up one row.
  void Put(uint8_t byte);
  void Put(std::string_view text);
  // Shows `byte` as its glyph whatever it is (7, 8, 10 and 13 included), with the same cursor
  // movement as any shown character: for bytes that come from files or the instrument.
  void PutGlyph(uint8_t byte);
  void PutNumber(long value);
  void NewLine();  // 13 then 10

  // Whole-screen cells, 1-based.
  const Cell& At(int column, int row) const;
  std::string RowText(int row) const;  // the 80 characters of a screen row

  int WindowLeft() const { return win_x1_; }
  int WindowTop() const { return win_y1_; }
  int WindowRight() const { return win_x2_; }
  int WindowBottom() const { return win_y2_; }

  // Counts every change to cells or cursor, so that a presenter can tell an unchanged screen.
  uint64_t Generation() const { return generation_; }
  // Bells rung since the last call.
  int TakeBells();

 private:
  Cell& CellAt(int column, int row);
  int WindowWidth() const { return win_x2_ - win_x1_ + 1; }
  int WindowHeight() const { return win_y2_ - win_y1_ + 1; }
  void LineFeed();
  void ScrollUp();
  void Touch() { ++generation_; }

  std::array<Cell, kColumns * kRows> cells_{};
  int win_x1_ = 1, win_y1_ = 1, win_x2_ = kColumns, win_y2_ = kRows;
  int cursor_x_ = 1, cursor_y_ = 1;
  uint8_t attr_ = 0x07;
  uint64_t generation_ = 0;
  int bells_ = 0;
};

}  // namespace rx11
