#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace rx11 {

// The parameter change menu: sends the break message once on entry, then, until Q, lets the
// user set one RX11 parameter per pass and sends it as one parameter change on the 0-based
// system-exclusive `channel`. An item answered Q at a selector or at the metronome question
// sends nothing.
void ParameterMenu(Pc& pc, uint8_t channel);

}  // namespace rx11
