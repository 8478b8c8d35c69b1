#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "platform/pc/pc.h"

namespace rx11 {

// The four routines that drive the MPU-401 at ports 0x330/0x331 in UART mode by polling.
// A wait for an acknowledge, or for the interface to take a byte, gives up after
// kMpuResponseLimit and ends the program with exit_status::kMidiUnavailable; Ctrl-C ends any
// of their waits as the break does.
inline constexpr Duration kMpuResponseLimit = std::chrono::seconds(2);

// Resets the interface and puts it in UART mode.
void MpuReset(Pc& pc);
// Writes one command and waits for its acknowledge.
void MpuCommand(Pc& pc, uint8_t command);
// Sends one MIDI byte; a byte waiting at the data port is read and dropped first. Returns once
// the interface can take another byte: after the last byte of a message, once the message has
// been handed to MIDI OUT.
void MpuSend(Pc& pc, uint8_t byte);
// As MpuSend; `written` says, also when a wait ends the program, whether the byte was written to
// the interface: for a sender that must then know whether the message it sends was begun or
// ended.
void MpuSend(Pc& pc, uint8_t byte, bool& written);
// Sends one byte that a program already ending still owes (the F7 that ends a message it cut):
// Ctrl-C is not looked at, and the interface must take the byte within `limit`; whether the
// byte then leaves the program is the connection's end. Returns whether the byte was written;
// false also when the connection fails again.
bool MpuSendWithin(Pc& pc, uint8_t byte, Duration limit);
// What MpuReceive and MpuReceiveBy return instead of a byte.
inline constexpr int16_t kMpuKeyWaiting = -1;
inline constexpr int16_t kMpuNothingYet = -2;

// The next received byte (0-255), never a real-time byte (F8-FF, which the acknowledge FE is
// among), or -1 while a key waits at the keyboard (the key is not taken). Waits without limit.
int16_t MpuReceive(Pc& pc);
// As MpuReceive, but returns kMpuNothingYet once `until` has passed with no byte: for a caller
// that tells the user the instrument is silent, or gives up on it.
int16_t MpuReceiveBy(Pc& pc, std::optional<Time> until);
// The byte waiting at the data port, real-time bytes among them, or kMpuNothingYet when none
// waits. It never waits: for a caller that sees every byte (timing clocks too) and parks
// itself for as long as it has nothing to do.
int16_t MpuTakeByte(Pc& pc);

}  // namespace rx11
