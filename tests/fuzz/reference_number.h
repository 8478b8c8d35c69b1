#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rx11::fuzz {

// The number conversion as its contract states it, written apart from the program's: leading
// blanks, an optional sign, then decimal digits that fit 32 bits signed, or `$` and at most
// eight significant hexadecimal digits (a 32-bit pattern), and nothing else. A text that breaks
// the rule gives the 1-based position of the first character that breaks it (one past the end
// when the digits are missing) and the value 0.
struct ReferenceNumber {
  int status = 0;
  int32_t value = 0;
};

inline bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

inline bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline unsigned HexValue(char c) {
  if (IsDecimalDigit(c)) return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// Where the digits from `first` stop being digits (`is_digit`), as an index.
template <typename IsDigit>
size_t EndOfDigits(std::string_view text, size_t first, IsDigit is_digit) {
  size_t end = first;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end;
}

// The index of the first digit of text[first, end) that is not a leading zero.
inline size_t FirstSignificant(std::string_view text, size_t first, size_t end) {
  while (first < end && text[first] == '0') ++first;
  return first;
}

inline ReferenceNumber Refused(size_t index) {
  return ReferenceNumber{static_cast<int>(index + 1), 0};
}

// Decimal digits fit when their significant part, compared as text, is at most the limit's.
inline ReferenceNumber ReferenceDecimal(std::string_view text, size_t first, bool negative) {
  const std::string_view limit = negative ? "2147483648" : "2147483647";
  const size_t end = EndOfDigits(text, first, IsDecimalDigit);
  const size_t significant = FirstSignificant(text, first, end);
  const std::string_view digits = text.substr(significant, end - significant);
  if (digits.size() >= limit.size()) {
    const bool tenth_too_large = digits.substr(0, limit.size()) > limit;
    if (tenth_too_large) return Refused(significant + limit.size() - 1);
    if (digits.size() > limit.size()) return Refused(significant + limit.size());
  }
  if (end < text.size() || end == first) return Refused(end);
  uint64_t magnitude = 0;
  for (char c : digits) magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
  const uint32_t pattern = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
  return ReferenceNumber{0, static_cast<int32_t>(pattern)};
}

inline ReferenceNumber ReferenceHex(std::string_view text, size_t first, bool negative) {
  constexpr size_t kLongest = 8;
  const size_t end = EndOfDigits(text, first, IsHexDigit);
  const size_t significant = FirstSignificant(text, first, end);
  if (end - significant > kLongest) return Refused(significant + kLongest);
  if (end < text.size() || end == first) return Refused(end);
  uint32_t pattern = 0;
  for (size_t i = significant; i < end; ++i) pattern = pattern << 4 | HexValue(text[i]);
  if (negative) pattern = 0 - pattern;
  return ReferenceNumber{0, static_cast<int32_t>(pattern)};
}

inline ReferenceNumber ReferenceParse(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return Refused(text.size());
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  if (i < text.size() && text[i] == '$') return ReferenceHex(text, i + 1, negative);
  return ReferenceDecimal(text, i, negative);
}

// The conversion of the command line and of setup files: ReferenceParse's texts, and `0x` or
// `0X` wherever `$` may stand, positions counted in the text as given.
inline ReferenceNumber ReferenceArgumentParse(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return Refused(text.size());
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  const bool zero_x =
      i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
  if (zero_x) return ReferenceHex(text, i + 2, negative);
  return ReferenceParse(text);
}

}  // namespace rx11::fuzz
