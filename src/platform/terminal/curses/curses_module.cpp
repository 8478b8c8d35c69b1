/*
 * Offers the curses display through one function with C linkage, whose unmangled name can be
 * looked up at run time.
 */
#include "platform/terminal/curses/cursor_addressing.h"
#include "platform/terminal/curses/curses_screen.h"
#include "platform/terminal/curses_display.h"

namespace rx11 {
namespace {

class Curses final : public CursesModule {
 public:
  bool CanPlaceCursor(const std::string& type, int fd) const override {
    // Qualified, since the plain name would call this method again.
    return rx11::CanPlaceCursor(type, fd);
  }
  std::unique_ptr<CursesDisplay> Open(const std::string& type, int input_fd,
                                      int output_fd) const override {
    return CursesScreen::Open(type, input_fd, output_fd);
  }
};

}  // namespace
}  // namespace rx11

extern "C" __attribute__((visibility("default"))) const rx11::CursesModule* rx11_curses_module_1() {
  // One shared instance; the caller must not delete it.
  static const rx11::Curses curses;
  return &curses;
}
