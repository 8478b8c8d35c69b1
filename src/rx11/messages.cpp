/*
 * Sends frames to the instrument byte by byte; the temporary array a builder returns lives until
 * SendBytes is done with its span.
 */
#include "rx11/messages.h"

#include "mpu_uart/mpu_uart.h"

namespace rx11 {

void SendBytes(Pc& pc, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) MpuSend(pc, b);
}

void SendParameterChange(Pc& pc, uint8_t channel, uint8_t parameter, uint8_t value) {
  SendBytes(pc, message::ParameterChange(channel, parameter, value));
}

void SendSysExBreak(Pc& pc, uint8_t channel) {
  SendBytes(pc, message::SysExBreak(channel));
}

}  // namespace rx11
