#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace rx11 {

// The terminal's screen as curses keeps it and draws it. Curses and terminfo are in a module of
// their own (rx11-curses.so) that the program loads when the menus take the terminal, so that
// the commands, which never draw, never load them. Rows and columns count from 0 here.
class CursesDisplay {
 public:
  virtual ~CursesDisplay() = default;

  // Once the program has set the terminal's modes: keeps them as those curses puts back
  // whenever it draws, sets up the colours (none unless `colour` and the terminal has enough),
  // and takes the terminal (the alternate screen). Every frame after this leaves in one write.
  virtual void Start(bool colour) = 0;
  // Takes the terminal's size as it is now (as the terminal reports it, else as its terminfo
  // entry says, else 24x80) and clears the screen: the next Update draws all of it.
  virtual void Resize() = 0;
  virtual int Rows() const = 0;
  virtual int Columns() const = 0;
  // Clears the screen and puts `text` at the top left, cut at the right edge.
  virtual void ShowOnly(const std::string& text) = 0;
  // `glyph` (a Unicode code point) in the PC's text attribute `attribute`, drawn in the colours
  // the terminal has (see StyleFor). The bottom right cell is drawn too.
  virtual void Put(int row, int column, char32_t glyph, uint8_t attribute) = 0;
  virtual void MoveCursor(int row, int column) = 0;
  // Sends what differs from what the terminal shows.
  virtual void Update() = 0;
  virtual void Beep() = 0;
  // The bytes that leave the terminal's screen as it was (plain attributes and colours, the
  // cursor shown, the keypad's own mode off, the main screen back), for a handler of a fatal
  // signal to write.
  virtual std::string RestoreSequence() const = 0;
  // Shows the cursor and leaves the alternate screen; the program restores its modes after.
  virtual void Leave() = 0;
};

// What the module offers. Its one export is a function of C linkage named kCursesModuleEntry,
// of type CursesModuleEntry; its functions throw nothing.
class CursesModule {
 public:
  // Whether terminfo knows the terminal type `type` and it can move the cursor to any place
  // (cup). The menus are drawn all over the screen: on a terminal without cursor addressing
  // (dumb) they would come out as a stream of blanks. Looks only: the terminal at `fd` is left
  // as it is.
  virtual bool CanPlaceCursor(const std::string& type, int fd) const = 0;
  // Curses on the terminal of type `type` whose keys come from `input_fd` and whose screen is
  // `output_fd` (on copies of them), sized as it is, in raw mode without echo; null when curses
  // cannot open it.
  virtual std::unique_ptr<CursesDisplay> Open(const std::string& type, int input_fd,
                                              int output_fd) const = 0;

 protected:
  ~CursesModule() = default;
};

// The entry's name holds the number of this interface, so that a module of another one is
// refused instead of called.
inline constexpr const char* kCursesModuleEntry = "rx11_curses_module_1";
using CursesModuleEntry = const CursesModule*();

// The module, loaded the first time. One that cannot be had ends the program with
// exit_status::kNoTerminal and the cause.
const CursesModule& LoadCursesModule();

}  // namespace rx11
