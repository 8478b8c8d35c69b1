#include "platform/terminal/curses/curses_screen.h"

#include <ncurses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace rx11 {

namespace {

int PairCount(ColourDepth depth) {
  return depth == ColourDepth::kSixteen ? 256 : depth == ColourDepth::kEight ? 64 : 0;
}

constexpr const char* kStartLines = "100";
constexpr const char* kStartColumns = "160";

// Sets an environment variable for as long as it lives, then puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Rows and columns as the terminal reports them; a terminal that reports none (a pseudo terminal
// nobody sized) is taken at its terminfo size, else at 24x80.
std::pair<int, int> TerminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  const int rows = tigetnum(const_cast<char*>("lines"));
  const int columns = tigetnum(const_cast<char*>("cols"));
  if (rows > 0 && columns > 0) return {rows, columns};
  return {24, 80};
}

// A stream of its own on a copy of `fd`, so that closing it leaves the program's fd open.
FILE* OpenStream(int fd, const char* mode) {
  const int copy = dup(fd);
  if (copy < 0) return nullptr;
  FILE* stream = fdopen(copy, mode);
  if (!stream) close(copy);
  return stream;
}

}  // namespace

// ncurses sizes its output buffer by the screen it starts on (some 86 bytes a row of 80), and
// takes that size from LINES and COLUMNS when they are set. Started as a screen of 100x160 it
// holds 17 KB, so that a full frame of ours (a few KB, more with many colour changes) leaves in
// one write, for about 1 MB of memory while the start-up screen exists. The real size is set at
// once after.
std::unique_ptr<CursesDisplay> CursesScreen::Open(const std::string& type, int input_fd,
                                                  int output_fd) {
  FILE* out = OpenStream(output_fd, "w");
  FILE* in = OpenStream(input_fd, "r");
  ::screen* curses = nullptr;
  if (out && in) {
    const ScopedEnvironment lines("LINES", kStartLines);
    const ScopedEnvironment columns("COLUMNS", kStartColumns);
    curses = newterm(type.c_str(), out, in);
  }
  if (!curses) {
    if (out) fclose(out);
    if (in) fclose(in);
    return nullptr;
  }
  std::unique_ptr<CursesScreen> display(new CursesScreen(curses, in, out, output_fd));
  display->Resize();
  raw();
  noecho();
  nonl();
  typeahead(-1);  // a frame is always drawn whole, keys waiting or not
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  curs_set(1);
  return display;
}

CursesScreen::CursesScreen(::screen* curses, FILE* in, FILE* out, int output_fd)
    : curses_(curses), in_(in), out_(out), output_fd_(output_fd) {}

CursesScreen::~CursesScreen() {
  delscreen(curses_);
  fclose(out_);
  fclose(in_);
}

// ncurses writes at every cursor movement until the screen has once been suspended and
// resumed; after that a frame goes out in one write.
void CursesScreen::Start(bool colour) {
  def_prog_mode();
  if (colour) SetUpColours();
  endwin();
  doupdate();
}

void CursesScreen::SetUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= PairCount(ColourDepth::kSixteen)) {
    depth_ = ColourDepth::kSixteen;
  } else if (COLORS >= 8 && COLOR_PAIRS >= PairCount(ColourDepth::kEight)) {
    depth_ = ColourDepth::kEight;
  } else {
    return;
  }
  for (int attribute = 0; attribute < 0x100; ++attribute) {
    const CellStyle style = StyleFor(static_cast<uint8_t>(attribute), depth_);
    if (style.pair == 0) continue;  // pair 0 is white on black already
    init_pair(static_cast<short>(style.pair), static_cast<short>(style.foreground),
              static_cast<short>(style.background));
  }
}

void CursesScreen::Resize() {
  const auto [rows, columns] = TerminalSize(output_fd_);
  resize_term(rows, columns);
  werase(stdscr);
  clearok(curscr, TRUE);
}

int CursesScreen::Rows() const {
  return LINES;
}

int CursesScreen::Columns() const {
  return COLS;
}

void CursesScreen::ShowOnly(const std::string& text) {
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, text.c_str(), COLS);
}

void CursesScreen::Put(int row, int column, char32_t glyph, uint8_t attribute) {
  const wchar_t text[2] = {static_cast<wchar_t>(glyph), 0};
  const CellStyle style = StyleFor(attribute, depth_);
  const attr_t attributes = (style.bold ? A_BOLD : A_NORMAL) | (style.reverse ? A_REVERSE : 0);
  cchar_t drawn{};
  setcchar(&drawn, text, attributes, static_cast<short>(style.pair), nullptr);
  // Adding a character in the bottom right cell fails only in that the cursor cannot move on
  // past it; the cell is drawn.
  mvwadd_wch(stdscr, row, column, &drawn);
}

void CursesScreen::MoveCursor(int row, int column) {
  wmove(stdscr, row, column);
}

void CursesScreen::Update() {
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesScreen::Beep() {
  beep();
}

// What endwin() sends to leave the terminal as it was. Padding ("$<5>") is a delay for old
// terminals, not bytes to send.
std::string CursesScreen::RestoreSequence() const {
  std::string sequence;
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
    const char* capability = tigetstr(const_cast<char*>(name));
    if (capability == nullptr || capability == reinterpret_cast<char*>(-1)) continue;
    for (const char* c = capability; *c != '\0'; ++c) {
      const char* padding_end = c[0] == '$' && c[1] == '<' ? std::strchr(c, '>') : nullptr;
      if (padding_end != nullptr) {
        c = padding_end;
      } else {
        sequence += *c;
      }
    }
  }
  return sequence;
}

void CursesScreen::Leave() {
  curs_set(1);
  endwin();
}

}  // namespace rx11
