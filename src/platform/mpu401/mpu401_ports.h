#pragma once

#include <cstdint>

// The ports and codes of a Roland MPU-401 compatible interface: what the routines that drive
// one and the model of one both rely on.
namespace rx11::mpu401 {

inline constexpr uint16_t kDataPort = 0x330;
inline constexpr uint16_t kStatusPort = 0x331;  // status when read, command when written

inline constexpr uint8_t kCmdReset = 0xFF;
inline constexpr uint8_t kCmdUartMode = 0x3F;
inline constexpr uint8_t kAck = 0xFE;

inline constexpr uint8_t kStatusOutputBusy = 0x40;  // neither port can take a byte
inline constexpr uint8_t kStatusInputEmpty = 0x80;  // no byte waits at the data port
inline constexpr uint8_t kStatusUnusedBits = 0x3F;  // read as 1

}  // namespace rx11::mpu401
