/*
 * Runs one menu session; the interface is reset first because the menus send their MIDI through
 * it.
 */
#include "rx11/program.h"

#include "console/prompts.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/program_exit.h"
#include "rx11/main_menu.h"

namespace rx11 {

int RunRx11(Pc& pc, uint8_t sys_ex_channel) {
  MpuReset(pc);
  MainMenu(pc, sys_ex_channel);
  ResetScreen(pc.console);
  pc.console.ClrScr();
  return exit_status::kOk;
}

}  // namespace rx11
