#pragma once

#include <poll.h>
#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/terminal/curses_display.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_fit.h"
#include "platform/terminal/sleeper.h"

namespace rx11 {

// The user's terminal as the PC's screen and keyboard: presents the screen model through
// curses (CursesDisplay) on the alternate screen, and reads the keys itself from standard input,
// raw and without flow control, so Ctrl-S, Ctrl-A and the others reach the program and Ctrl-C is
// the break. Taking it needs standard input and output to be a terminal; the destructor and
// Restore() give it back as it was.
class Terminal final : public Keyboard, public Sleeper {
 public:
  static constexpr int kInputFd = 0;
  static constexpr int kOutputFd = 1;

  Terminal(Screen& screen, const Clock& clock);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Shows what changed in `screen` since the last call and puts the cursor at its cursor, in
  // the terminal's rows as FitScreen fits them, or the request to enlarge the terminal.
  void Present(Screen& screen) override;
  // Leaves the alternate screen and restores the terminal's modes; later calls do nothing.
  void Restore();

  // Sleeps until a key, a signal, an event on one of `extra` (their revents are filled in) or
  // `until`. Ends the program after one of the signals that end it but SIGINT (SIGTERM, SIGHUP,
  // SIGQUIT, ...), or when the terminal hangs up; so does every look for a key.
  void Sleep(std::span<pollfd> extra, std::optional<Time> until) override;

  bool KeyWaiting() override;
  uint8_t NextKey() override;
  bool TakeBreak() override;
  void Flush() override;

 private:
  void Take(const CursesModule& curses);
  void WatchInput();
  void SetRawInput();
  void PumpInput();
  void ReadAvailable();
  void CheckSignals();
  void Resize();
  void ShowEnlargeRequest(const std::string& request);
  void DrawChanges(const Screen& screen, const ScreenFit& fit);
  void DrawCell(int column, int terminal_row, const Cell& cell);
  [[noreturn]] void HangUp();

  Screen& screen_;
  const Clock& clock_;
  KeyDecoder decoder_;
  DecodedKeys keys_;

  bool taken_ = false;
  termios saved_modes_{};
  int saved_flags_ = 0;
  int saved_owner_ = 0;
  std::unique_ptr<CursesDisplay> display_;
  bool utf8_ = false;
  bool input_signalled_ = false;  // SIGIO announces input; else every look reads

  std::array<Cell, Screen::kColumns * Screen::kRows> shown_{};
  const Screen* shown_screen_ = nullptr;
  uint64_t shown_generation_ = 0;
  std::optional<int> shown_left_out_;
  bool redraw_all_ = true;
};

}  // namespace rx11
