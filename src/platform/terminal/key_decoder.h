#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace rx11 {

// What the decoder made of the terminal's bytes: PC key codes in the order typed (an extended
// key as 0 and its scan code) and whether Ctrl-C was pressed.
struct DecodedKeys {
  std::deque<uint8_t> codes;
  bool break_pressed = false;
};

// Turns the byte stream a terminal sends for keys into PC key codes: UTF-8 text through code
// page 437, and the escape sequences of xterm, rxvt and the Linux console for the cursor,
// editing and function keys. An escape sequence it does not know is dropped whole. An Esc with
// nothing after it within kLoneEscTime is the Esc key.
class KeyDecoder {
 public:
  // Terminals send a key's escape sequence in one go; no typist presses Esc and another key
  // within this time.
  static constexpr Duration kLoneEscTime = std::chrono::milliseconds(25);

  // `utf8`: the terminal sends UTF-8; otherwise bytes above 7F are not understood and dropped.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Decodes `byte`, which arrived at `now`, into `out`.
  void Feed(uint8_t byte, Time now, DecodedKeys& out);
  // Settles what waits for more bytes once its time is up: a lone Esc becomes the Esc key.
  void Expire(Time now, DecodedKeys& out);
  // When Expire has something to settle; empty when nothing waits.
  std::optional<Time> Deadline() const;

 private:
  enum class State { kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8 };

  void Ground(uint8_t byte, Time now, DecodedKeys& out);
  void Escape(uint8_t byte, Time now, DecodedKeys& out);
  void Sequence(uint8_t byte, Time now, DecodedKeys& out);
  void Utf8(uint8_t byte, Time now, DecodedKeys& out);
  void Finish(uint8_t final_byte, DecodedKeys& out);
  void Reset() { state_ = State::kGround; }

  bool utf8_;
  State state_ = State::kGround;
  Time started_{};
  std::string parameters_;
  char32_t code_point_ = 0;
  int continuation_bytes_ = 0;
  int utf8_length_ = 0;
};

}  // namespace rx11
