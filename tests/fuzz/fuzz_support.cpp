/*
 * Reports a broken check on stderr before aborting, and spells bytes as hex for such messages.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace rx11::fuzz {

void Broken(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what.c_str());
  // abort() need not flush streams.
  std::fflush(stderr);
  std::abort();
}

std::string Hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::string Hex(std::string_view text) {
  // Viewed as unsigned, a char of 0x80 or more cannot give a negative digit index.
  return Hex(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace rx11::fuzz
