#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <ncurses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/signal_poll.h"
#include "platform/host/signals.h"
#include "platform/program_exit.h"
#include "platform/terminal/fatal_signals.h"
#include "platform/terminal/terminal_type.h"
#include "platform/text/cp437.h"
#include "platform/text/printable.h"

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
std::pair<int, int> TerminalSize() {
  winsize size{};
  if (ioctl(Terminal::kOutputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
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

// TERM as the user set it, for messages; unset reads as empty.
std::string TerminalType() {
  const char* type = std::getenv("TERM");
  return type ? type : "";
}

[[noreturn]] void RefuseTerminal(const std::string& type, const std::string& cause) {
  Fail(exit_status::kNoTerminal, "rx11: the terminal (TERM=" + Printable(type) + ") " + cause);
}

// What endwin() sends to leave the terminal as it was: plain colours and attributes, the
// cursor shown, the keypad's own mode off, the main screen back. Padding ("$<5>") is a delay
// for old terminals, not bytes to send.
std::string RestoreSequence() {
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

}  // namespace

Terminal::Terminal(Screen& screen, const Clock& clock) : screen_(screen), clock_(clock) {
  if (!isatty(kInputFd) || !isatty(kOutputFd)) {
    Fail(exit_status::kNoTerminal, "rx11: standard input and output must be a terminal");
  }
  if (!CanPlaceCursor(TerminalType(), kOutputFd)) {
    RefuseTerminal(TerminalType(), "cannot show the menus; use a terminal such as xterm");
  }
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder_ = KeyDecoder(utf8_);
  Take();
}

Terminal::~Terminal() {
  Restore();
}

void Terminal::Take() {
  const std::string type = TerminalType();
  tcgetattr(kInputFd, &saved_modes_);
  saved_flags_ = fcntl(kInputFd, F_GETFL);
  saved_owner_ = fcntl(kInputFd, F_GETOWN);
  OpenCurses(type.c_str());
  taken_ = true;
  raw();
  noecho();
  nonl();
  typeahead(-1);  // a frame is always drawn whole, keys waiting or not
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  curs_set(1);
  SetRawInput();
  SetUpColours();
  // ncurses writes at every cursor movement until the screen has once been suspended and
  // resumed; after that a frame goes out in one write.
  endwin();
  doupdate();
  WatchInput();
  GuardTerminal(kInputFd, kOutputFd, saved_modes_, saved_flags_, RestoreSequence());
}

// ncurses sizes its output buffer by the screen it starts on (some 86 bytes a row of 80), and
// takes that size from LINES and COLUMNS when they are set. Started as a screen of 100x160 it
// holds 17 KB, so that a full frame of ours (a few KB, more with many colour changes) leaves in
// one write, for about 1 MB of memory while the start-up screen exists. The real size is set at
// once after.
void Terminal::OpenCurses(const char* type) {
  out_ = OpenStream(kOutputFd, "w");
  in_ = OpenStream(kInputFd, "r");
  {
    const ScopedEnvironment lines("LINES", kStartLines);
    const ScopedEnvironment columns("COLUMNS", kStartColumns);
    curses_ = out_ && in_ ? newterm(type, out_, in_) : nullptr;
  }
  if (curses_) {
    Resize();
    return;
  }
  if (out_) fclose(out_);
  if (in_) fclose(in_);
  RefuseTerminal(type, "cannot be opened");
}

// SIGIO tells the program that keys may be waiting, so that asking costs no system call.
void Terminal::WatchInput() {
  input_signalled_ = fcntl(kInputFd, F_SETOWN, getpid()) == 0 &&
                     fcntl(kInputFd, F_SETFL, saved_flags_ | O_ASYNC) == 0;
  NoteInputSignal();
}

// Reads return at once with what is there (VMIN 0, VTIME 0), so that standard input needs no
// O_NONBLOCK: that flag would be shared with standard output, where ncurses' writes must block.
void Terminal::SetRawInput() {
  termios modes{};
  tcgetattr(kInputFd, &modes);
  modes.c_iflag &=
      ~(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK | PARMRK);
  modes.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~CSIZE) | CS8;
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  tcsetattr(kInputFd, TCSANOW, &modes);
  def_prog_mode();
}

void Terminal::SetUpColours() {
  if (NoColourWanted() || !has_colors() || start_color() == ERR) return;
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

void Terminal::Restore() {
  if (!taken_) return;
  taken_ = false;
  ReleaseTerminal();
  fcntl(kInputFd, F_SETFL, saved_flags_);
  fcntl(kInputFd, F_SETOWN, saved_owner_);
  curs_set(1);
  endwin();
  tcsetattr(kInputFd, TCSADRAIN, &saved_modes_);
  delscreen(curses_);
  curses_ = nullptr;
  fclose(out_);
  fclose(in_);
}

// The program presents the screen every time it waits, up to a few thousand times a second
// while a dump comes in; when nothing changed, curses' update (a scan of its screen and two
// sigactions) would be about a third of that waiting's processor time.
void Terminal::Present(Screen& screen) {
  if (!taken_) return;
  if (TakeResizeSignal()) Resize();
  const bool bell = screen.TakeBells() > 0;
  const bool unchanged =
      !redraw_all_ && &screen == shown_screen_ && screen.Generation() == shown_generation_;
  if (!unchanged) {
    const ScreenFit fit = FitScreen(screen, LINES, COLS);
    if (fit.Shown()) {
      DrawChanges(screen, fit);
    } else {
      ShowEnlargeRequest(fit.request);
    }
    wnoutrefresh(stdscr);
    doupdate();
  }
  if (bell) beep();
}

void Terminal::Resize() {
  const auto [rows, columns] = TerminalSize();
  resize_term(rows, columns);
  werase(stdscr);
  clearok(curscr, TRUE);
  redraw_all_ = true;
}

// Curses sends only what differs from what the terminal shows, so the request drawn anew at
// every frame costs nothing once it stands.
void Terminal::ShowEnlargeRequest(const std::string& request) {
  redraw_all_ = true;
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, request.c_str(), COLS);
}

// Every row below the one left out moves up a row when that row changes: the screen is drawn
// whole then.
void Terminal::DrawChanges(const Screen& screen, const ScreenFit& fit) {
  const bool all = redraw_all_ || &screen != shown_screen_ || fit.left_out != shown_left_out_;
  if (all || screen.Generation() != shown_generation_) {
    for (int row = 1; row <= Screen::kRows; ++row) {
      if (row == fit.left_out) continue;
      for (int column = 1; column <= Screen::kColumns; ++column) {
        const Cell& cell = screen.At(column, row);
        Cell& shown = shown_[(row - 1) * Screen::kColumns + column - 1];
        if (!all && cell == shown) continue;
        DrawCell(column, fit.TerminalRow(row), cell);
        shown = cell;
      }
    }
  }
  redraw_all_ = false;
  shown_screen_ = &screen;
  shown_generation_ = screen.Generation();
  shown_left_out_ = fit.left_out;
  wmove(stdscr, fit.TerminalRow(screen.WindowTop() + screen.CursorY() - 1),
        screen.WindowLeft() + screen.CursorX() - 2);
}

void Terminal::DrawCell(int column, int terminal_row, const Cell& cell) {
  wchar_t glyph[2] = {L'?', 0};
  if (utf8_) {
    glyph[0] = static_cast<wchar_t>(Cp437Glyph(cell.ch));
  } else if (cell.ch >= 0x20 && cell.ch < 0x7F) {
    glyph[0] = cell.ch;
  }
  const CellStyle style = StyleFor(cell.attr, depth_);
  const attr_t attributes = (style.bold ? A_BOLD : A_NORMAL) | (style.reverse ? A_REVERSE : 0);
  cchar_t drawn{};
  setcchar(&drawn, glyph, attributes, static_cast<short>(style.pair), nullptr);
  // The bottom right cell is drawn although the cursor cannot move on past it.
  mvwadd_wch(stdscr, terminal_row, column - 1, &drawn);
}

// A signal that came after the flags were last looked at, before the sleep began, ends the
// sleep at once (PollWithSignals).
void Terminal::Sleep(std::span<pollfd> extra, std::optional<Time> until) {
  std::vector<pollfd> fds{pollfd{kInputFd, POLLIN, 0}};
  fds.insert(fds.end(), extra.begin(), extra.end());
  const auto key_deadline = decoder_.Deadline();
  if (key_deadline && (!until || *key_deadline < *until)) until = key_deadline;
  const int ready = PollWithSignals(fds, until, clock_);
  if (ready < 0 && errno != EINTR) {
    Fail(exit_status::kNoTerminal, std::string("rx11: cannot wait: ") + strerror(errno));
  }
  if (ready < 0) fds.assign(fds.size(), pollfd{});
  for (size_t i = 0; i < extra.size(); ++i) extra[i].revents = fds[i + 1].revents;
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) HangUp();
  if (fds[0].revents & POLLIN) NoteInputSignal();
  PumpInput();
}

void Terminal::CheckSignals() {
  EndIfTerminated();
  if (TakeInterruptSignal()) keys_.break_pressed = true;
}

void Terminal::HangUp() {
  Fail(128 + SIGHUP, "");
}

// Every look at the keyboard looks at the signals too, so that a loop that keeps finding work
// and never sleeps (input without end) still ends at SIGTERM, SIGHUP or SIGINT.
void Terminal::PumpInput() {
  CheckSignals();
  if (TakeInputSignal() || !input_signalled_) ReadAvailable();
  if (decoder_.Deadline()) decoder_.Expire(clock_.Now(), keys_);
}

void Terminal::ReadAvailable() {
  std::array<uint8_t, 256> bytes{};
  for (;;) {
    const ssize_t count = read(kInputFd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return;
    if (count < 0) HangUp();
    if (count == 0) return;
    const Time now = clock_.Now();
    for (ssize_t i = 0; i < count; ++i) decoder_.Feed(bytes[i], now, keys_);
  }
}

bool Terminal::KeyWaiting() {
  PumpInput();
  return !keys_.codes.empty();
}

// Ctrl-C gives the code 3, as on the PC; the break it raises takes effect before the code is
// acted on.
uint8_t Terminal::NextKey() {
  for (;;) {
    PumpInput();
    if (!keys_.codes.empty()) {
      const uint8_t code = keys_.codes.front();
      keys_.codes.pop_front();
      return code;
    }
    if (keys_.break_pressed) return 0x03;
    Present(screen_);
    Sleep({}, std::nullopt);
  }
}

bool Terminal::TakeBreak() {
  PumpInput();
  return std::exchange(keys_.break_pressed, false);
}

void Terminal::Flush() {
  PumpInput();
  keys_.codes.clear();
}

}  // namespace rx11
