/*
 * Models the text screen as a grid of 80x25 cells that writes change in memory. Bytes enter
 * through Put, which acts on control codes and hands the rest to PutGlyph; a move to the next row
 * goes through LineFeed, which scrolls when the cursor is already on the window's bottom row. The
 * cursor is relative to the window, so PutGlyph adds the window's corner to find the cell. Changes
 * to cells or cursor end in Touch.
 */
#include "platform/pc/screen.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace rx11 {

namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

bool SpanFits(int first, int last, int size) {
  return 1 <= first && first <= last && last <= size;
}

}  // namespace

Screen::Screen() {
  for (Cell& cell : cells_) cell = Cell{' ', attr_};
}

void Screen::SetWindow(int x1, int y1, int x2, int y2) {
  // Checked before anything is assigned, so a rejected rectangle leaves window and cursor as they
  // were, and the window is never smaller than one cell.
  if (!SpanFits(x1, x2, kColumns) || !SpanFits(y1, y2, kRows)) return;
  win_x1_ = x1;
  win_y1_ = y1;
  win_x2_ = x2;
  win_y2_ = y2;
  cursor_x_ = 1;
  cursor_y_ = 1;
  Touch();
}

void Screen::SetTextColor(uint8_t colour) {
  // Replaces the low nibble only: 0x17 with colour 4 becomes 0x14. Cells already written keep
  // their attribute, so there is no Touch.
  attr_ = static_cast<uint8_t>((attr_ & 0xF0) | (colour & 0x0F));
}

void Screen::SetBackground(uint8_t colour) {
  attr_ = static_cast<uint8_t>((attr_ & 0x0F) | ((colour & 0x0F) << 4));
}

void Screen::ClearWindow() {
  for (int row = win_y1_; row <= win_y2_; ++row) {
    for (int column = win_x1_; column <= win_x2_; ++column) CellAt(column, row) = Cell{' ', attr_};
  }
  cursor_x_ = 1;
  cursor_y_ = 1;
  Touch();
}

void Screen::MoveCursor(int x, int y) {
  if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
  cursor_x_ = x;
  cursor_y_ = y;
  Touch();
}

void Screen::Put(uint8_t byte) {
  switch (byte) {
    case kBell:
      ++bells_;
      Touch();
      return;
    case kBackspace:
      if (cursor_x_ > 1) --cursor_x_;
      Touch();
      return;
    case kLineFeed:
      LineFeed();
      return;
    case kCarriageReturn:
      cursor_x_ = 1;
      Touch();
      return;
    default:
      PutGlyph(byte);
  }
}

void Screen::Put(std::string_view text) {
  for (char c : text) Put(static_cast<uint8_t>(c));
}

void Screen::PutGlyph(uint8_t byte) {
  // With the window's left edge at column 10, cursor column 3 is screen column 12.
  CellAt(win_x1_ + cursor_x_ - 1, win_y1_ + cursor_y_ - 1) = Cell{byte, attr_};
  if (cursor_x_ < WindowWidth()) {
    ++cursor_x_;
    Touch();
  } else {
    cursor_x_ = 1;
    LineFeed();
  }
}

void Screen::PutNumber(long value) {
  unsigned long magnitude = static_cast<unsigned long>(value);
  if (value < 0) {
    Put('-');
    // Negated as unsigned, because the most negative long has no positive counterpart.
    magnitude = 0UL - magnitude;
  }
  char digits[24];
  int count = 0;
  // Runs at least once, so 0 gives one digit; digits come out last first and are written in
  // reverse.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) Put(static_cast<uint8_t>(digits[--count]));
}

void Screen::NewLine() {
  Put(kCarriageReturn);
  Put(kLineFeed);
}

const Cell& Screen::At(int column, int row) const {
  if (!SpanFits(column, column, kColumns) || !SpanFits(row, row, kRows)) {
    throw std::out_of_range("screen cell outside 80x25");
  }
  // Rows lie one after another: column 1 of row 2 is index 80.
  return cells_[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
}

std::string Screen::RowText(int row) const {
  std::string text;
  text.reserve(kColumns);
  for (int column = 1; column <= kColumns; ++column) {
    text.push_back(static_cast<char>(At(column, row).ch));
  }
  return text;
}

int Screen::TakeBells() {
  int rung = bells_;
  bells_ = 0;
  return rung;
}

Cell& Screen::CellAt(int column, int row) {
  return const_cast<Cell&>(static_cast<const Screen&>(*this).At(column, row));
}

void Screen::LineFeed() {
  if (cursor_y_ < WindowHeight()) {
    ++cursor_y_;
  } else {
    ScrollUp();
  }
  Touch();
}

// Moves whole row spans of the window: a scroll happens every 80 characters of a long text.
void Screen::ScrollUp() {
  const auto width = static_cast<ptrdiff_t>(WindowWidth());
  // Goes from the top down, so each row is copied up before it is overwritten itself.
  for (int row = win_y1_; row < win_y2_; ++row) {
    Cell* to = &CellAt(win_x1_, row);
    const Cell* from = &CellAt(win_x1_, row + 1);
    std::copy(from, from + width, to);
  }
  Cell* bottom = &CellAt(win_x1_, win_y2_);
  std::fill(bottom, bottom + width, Cell{' ', attr_});
}

}  // namespace rx11
