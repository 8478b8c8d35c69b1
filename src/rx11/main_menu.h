#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/pc.h"

namespace rx11 {

// Runs the main menu until the user presses Q. `sys_ex_channel` is the 0-based
// system-exclusive channel; item 9 changes it.
void MainMenu(Pc& pc, uint8_t& sys_ex_channel);

// Row 3 of the main menu: the MIDI connection in use and the current channel, within 80
// columns whatever the device's name.
std::string NoticeLine(const std::string& midi_device, uint8_t sys_ex_channel);

}  // namespace rx11
