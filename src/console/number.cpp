#include "console/number.h"

#include <cstddef>

namespace rx11 {

namespace {

constexpr uint64_t kLargestPositive = 0x7FFFFFFFu;
constexpr uint64_t kLargestNegative = 0x80000000u;
constexpr int kMaxHexDigits = 8;

int DecimalDigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The 1-based position of the character at `index`, the status of an invalid text.
int Position(size_t index) {
  return static_cast<int>(index) + 1;
}

// Reads the digits from `index` to the end into `magnitude`; returns 0 or the position of the
// first character that is no digit or makes the number too large.
int ScanDecimal(std::string_view text, size_t index, bool negative, uint32_t& magnitude) {
  if (index == text.size()) return Position(index);
  uint64_t limit = negative ? kLargestNegative : kLargestPositive;
  uint64_t total = 0;
  for (; index < text.size(); ++index) {
    int digit = DecimalDigit(text[index]);
    if (digit < 0) return Position(index);
    total = total * 10 + static_cast<uint64_t>(digit);
    if (total > limit) return Position(index);
  }
  magnitude = static_cast<uint32_t>(total);
  return 0;
}

// As ScanDecimal for hexadecimal digits; leading zeros are not counted as significant.
int ScanHex(std::string_view text, size_t index, uint32_t& pattern) {
  if (index == text.size()) return Position(index);
  uint32_t total = 0;
  int significant = 0;
  for (; index < text.size(); ++index) {
    int digit = HexDigit(text[index]);
    if (digit < 0) return Position(index);
    if (significant > 0 || digit != 0) ++significant;
    if (significant > kMaxHexDigits) return Position(index);
    total = total * 16 + static_cast<uint32_t>(digit);
  }
  pattern = total;
  return 0;
}

}  // namespace

int ParseNumber(std::string_view text, int32_t& value) {
  value = 0;
  size_t index = 0;
  while (index < text.size() && text[index] == ' ') ++index;
  bool negative = false;
  if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
    negative = text[index] == '-';
    ++index;
  }
  uint32_t magnitude = 0;
  int status = index < text.size() && text[index] == '$'
                   ? ScanHex(text, index + 1, magnitude)
                   : ScanDecimal(text, index, negative, magnitude);
  if (status != 0) return status;
  if (negative) magnitude = 0u - magnitude;
  value = static_cast<int32_t>(magnitude);
  return 0;
}

}  // namespace rx11
