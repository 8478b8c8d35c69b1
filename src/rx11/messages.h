#pragma once

#include <cstdint>
#include <span>

#include "platform/pc/pc.h"
#include "rx11/frames.h"

namespace rx11 {

// Sends the bytes in order with MpuSend.
void SendBytes(Pc& pc, std::span<const uint8_t> bytes);
void SendParameterChange(Pc& pc, uint8_t channel, uint8_t parameter, uint8_t value);
// The parameter change with parameter 7E, value 00.
void SendSysExBreak(Pc& pc, uint8_t channel);

}  // namespace rx11
