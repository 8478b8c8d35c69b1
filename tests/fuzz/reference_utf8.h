#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rx11::fuzz {

// UTF-8 by the table of well-formed byte sequences of the Unicode standard (the lead byte fixes
// the range of the second byte; later bytes are 80-BF), apart from the program's decoder.
struct ByteRange {
  uint8_t low, high;
};
struct WellFormed {
  ByteRange lead;
  uint8_t length;
  ByteRange second;
};
inline constexpr std::array<WellFormed, 9> kWellFormed = {{
    {{0x00, 0x7F}, 1, {0, 0}},
    {{0xC2, 0xDF}, 2, {0x80, 0xBF}},
    {{0xE0, 0xE0}, 3, {0xA0, 0xBF}},
    {{0xE1, 0xEC}, 3, {0x80, 0xBF}},
    {{0xED, 0xED}, 3, {0x80, 0x9F}},
    {{0xEE, 0xEF}, 3, {0x80, 0xBF}},
    {{0xF0, 0xF0}, 4, {0x90, 0xBF}},
    {{0xF1, 0xF3}, 4, {0x80, 0xBF}},
    {{0xF4, 0xF4}, 4, {0x80, 0x8F}},
}};

inline bool In(ByteRange range, uint8_t byte) {
  return range.low <= byte && byte <= range.high;
}

// The length of the well-formed sequence at text[i] and its code point; 0 when there is none.
inline size_t ReferenceDecode(std::string_view text, size_t i, char32_t& code_point) {
  const auto at = [&](size_t k) { return static_cast<uint8_t>(text[i + k]); };
  for (const WellFormed& form : kWellFormed) {
    if (!In(form.lead, at(0))) continue;
    if (i + form.length > text.size()) return 0;
    if (form.length > 1 && !In(form.second, at(1))) return 0;
    for (size_t k = 2; k < form.length; ++k) {
      if (!In({0x80, 0xBF}, at(k))) return 0;
    }
    static constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    code_point = at(0) & kLeadBits[form.length];
    for (size_t k = 1; k < form.length; ++k) code_point = code_point << 6 | (at(k) & 0x3F);
    return form.length;
  }
  return 0;
}

inline std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// C0, DEL and C1: the code points that act on a terminal.
inline bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Whether `text` is well-formed UTF-8 holding no control code: safe to show on a terminal.
inline bool IsShowable(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t length = ReferenceDecode(text, i, c);
    if (length == 0 || IsControl(c)) return false;
    i += length;
  }
  return true;
}

}  // namespace rx11::fuzz
