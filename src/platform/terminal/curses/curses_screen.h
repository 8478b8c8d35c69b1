#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/terminal/curses/cell_style.h"
#include "platform/terminal/curses_display.h"

struct screen;  // ncurses' SCREEN

namespace rx11 {

// The display through ncursesw, on streams of its own over copies of the terminal's
// descriptors.
class CursesScreen final : public CursesDisplay {
 public:
  // Null when curses cannot open the terminal.
  static std::unique_ptr<CursesDisplay> Open(const std::string& type, int input_fd,
                                             int output_fd);
  ~CursesScreen() override;
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  void Start(bool colour) override;
  void Resize() override;
  int Rows() const override;
  int Columns() const override;
  void ShowOnly(const std::string& text) override;
  void Put(int row, int column, char32_t glyph, uint8_t attribute) override;
  void MoveCursor(int row, int column) override;
  void Update() override;
  void Beep() override;
  std::string RestoreSequence() const override;
  void Leave() override;

 private:
  CursesScreen(::screen* curses, FILE* in, FILE* out, int output_fd);
  void SetUpColours();

  ::screen* curses_;
  FILE* in_;
  FILE* out_;
  int output_fd_;
  ColourDepth depth_ = ColourDepth::kNone;
};

}  // namespace rx11
