#include "rx11/dump_menu.h"

#include "rx11/messages.h"

namespace rx11 {

void DumpMenu(Pc& pc, uint8_t channel) { SendSysExBreak(pc, channel); }

}  // namespace rx11
