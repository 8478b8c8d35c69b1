#pragma once

#include <cstdint>

namespace rx11 {

// Byte-wide I/O ports, as the PC's IN and OUT instructions reach them.
class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

}  // namespace rx11
