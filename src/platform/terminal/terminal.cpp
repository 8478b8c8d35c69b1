#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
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

// TERM as the user set it, for messages; unset reads as empty.
std::string TerminalType() {
  const char* type = std::getenv("TERM");
  return type ? type : "";
}

[[noreturn]] void RefuseTerminal(const std::string& type, const std::string& cause) {
  Fail(exit_status::kNoTerminal, "rx11: the terminal (TERM=" + Printable(type) + ") " + cause);
}

}  // namespace

Terminal::Terminal(Screen& screen, const Clock& clock) : screen_(screen), clock_(clock) {
  if (!isatty(kInputFd) || !isatty(kOutputFd)) {
    Fail(exit_status::kNoTerminal, "rx11: standard input and output must be a terminal");
  }
  const CursesModule& curses = LoadCursesModule();
  if (!curses.CanPlaceCursor(TerminalType(), kOutputFd)) {
    RefuseTerminal(TerminalType(), "cannot show the menus; use a terminal such as xterm");
  }
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder_ = KeyDecoder(utf8_);
  Take(curses);
}

Terminal::~Terminal() {
  Restore();
}

void Terminal::Take(const CursesModule& curses) {
  const std::string type = TerminalType();
  tcgetattr(kInputFd, &saved_modes_);
  saved_flags_ = fcntl(kInputFd, F_GETFL);
  saved_owner_ = fcntl(kInputFd, F_GETOWN);
  display_ = curses.Open(type, kInputFd, kOutputFd);
  if (!display_) RefuseTerminal(type, "cannot be opened");
  taken_ = true;
  SetRawInput();
  display_->Start(!NoColourWanted());
  WatchInput();
  GuardTerminal(kInputFd, kOutputFd, saved_modes_, saved_flags_, display_->RestoreSequence());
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
}

void Terminal::Restore() {
  if (!taken_) return;
  taken_ = false;
  ReleaseTerminal();
  fcntl(kInputFd, F_SETFL, saved_flags_);
  fcntl(kInputFd, F_SETOWN, saved_owner_);
  display_->Leave();
  tcsetattr(kInputFd, TCSADRAIN, &saved_modes_);
  display_.reset();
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
    const ScreenFit fit = FitScreen(screen, display_->Rows(), display_->Columns());
    if (fit.Shown()) {
      DrawChanges(screen, fit);
    } else {
      ShowEnlargeRequest(fit.request);
    }
    display_->Update();
  }
  if (bell) display_->Beep();
}

void Terminal::Resize() {
  display_->Resize();
  redraw_all_ = true;
}

// Curses sends only what differs from what the terminal shows, so the request drawn anew at
// every frame costs nothing once it stands.
void Terminal::ShowEnlargeRequest(const std::string& request) {
  redraw_all_ = true;
  display_->ShowOnly(request);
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
  display_->MoveCursor(fit.TerminalRow(screen.WindowTop() + screen.CursorY() - 1),
                       screen.WindowLeft() + screen.CursorX() - 2);
}

void Terminal::DrawCell(int column, int terminal_row, const Cell& cell) {
  char32_t glyph = U'?';
  if (utf8_) {
    glyph = Cp437Glyph(cell.ch);
  } else if (cell.ch >= 0x20 && cell.ch < 0x7F) {
    glyph = cell.ch;
  }
  display_->Put(terminal_row, column - 1, glyph, cell.attr);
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
// and never sleeps (input without end) still ends at a signal.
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
