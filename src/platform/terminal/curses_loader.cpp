/*
 * Turns the entry address found in the module into a call that yields its CursesModule.
 */
#include "platform/host/module_loader.h"
#include "platform/program_exit.h"
#include "platform/terminal/curses_display.h"

namespace rx11 {

const CursesModule& LoadCursesModule() {
  static const ModuleFile kModule{"rx11-curses.so", "the menus", RX11_CURSES_PACKAGE};
  std::string failure;
  void* entry = LoadModuleEntry(kModule, kCursesModuleEntry, failure);
  if (!entry) Fail(exit_status::kNoTerminal, "rx11: the terminal cannot be used: " + failure);
  // Only kModule is kept between calls; the entry is called anew each time.
  return *reinterpret_cast<CursesModuleEntry*>(entry)();
}

}  // namespace rx11
