#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace rx11 {

// The bulk dump transfer menu: sends the break message once on entry, opens RX11.DAT, then,
// until Q, sends a stored dump to the instrument or captures one from it into a bank; closes
// the file on Q. `channel` is the 0-based system-exclusive channel.
void DumpMenu(Pc& pc, uint8_t channel);

}  // namespace rx11
