#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What every fuzz target shares: reading the fuzzer's bytes as a script, and failing loudly so
// that libFuzzer keeps the input that broke an invariant.
namespace rx11::fuzz {

// The fuzzer's bytes, read front to back. Past the end every read gives 0 or nothing, so that a
// short input is a short script, never an error.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return next_ >= size_; }
  size_t Left() const { return Empty() ? 0 : size_ - next_; }

  uint8_t Byte() { return Empty() ? 0 : data_[next_++]; }
  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
  // Up to `count` bytes, fewer at the end.
  std::span<const uint8_t> Bytes(size_t count) {
    const size_t n = count < Left() ? count : Left();
    const std::span<const uint8_t> bytes(data_ + next_, n);
    next_ += n;
    return bytes;
  }
  std::string Text(size_t count) {
    const std::span<const uint8_t> bytes = Bytes(count);
    return std::string(bytes.begin(), bytes.end());
  }
  std::span<const uint8_t> Rest() { return Bytes(Left()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

// Prints where and what, then aborts: libFuzzer reports the input as a crash.
[[noreturn]] void Broken(const char* file, int line, const std::string& what);

// Bytes as upper-case hex pairs, for messages.
std::string Hex(std::span<const uint8_t> bytes);
std::string Hex(std::string_view text);

}  // namespace rx11::fuzz

// A condition every run must meet; `what` (a std::string expression) is built only when it fails.
#define RX11_FUZZ_CHECK(condition, what)                                             \
  do {                                                                               \
    if (!(condition))                                                                \
      ::rx11::fuzz::Broken(__FILE__, __LINE__, #condition ": " + std::string(what)); \
  } while (false)
