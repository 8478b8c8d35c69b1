/*
 * Reads, prints and shifts tempos as whole numbers of tenths, and works out when each timing clock
 * is due. Integer arithmetic throughout keeps a tempo such as 120.5 exact.
 */
#include "commands/tempo/tempo.h"

#include <algorithm>
#include <chrono>

namespace rx11 {
namespace {

// 60 s / (24 × BPM) = 60 s × 10 / (24 × tenths) = 25 s / tenths.
constexpr uint64_t kNanosecondsPerTenthsPeriod = 25'000'000'000;

// Unlike std::isdigit, this is defined for negative char values and ignores the locale.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<Tempo> ParseTempo(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  if (whole.empty() || !std::all_of(whole.begin(), whole.end(), IsDigit)) return std::nullopt;
  int tenths = 0;
  for (char c : whole) {
    tenths = tenths * 10 + (c - '0');
    // Still whole BPM here, so this limit is loose; it stops long digit strings before `tenths`
    // can overflow.
    if (tenths > kFastestTempo.tenths) return std::nullopt;
  }
  tenths *= 10;
  if (point != std::string_view::npos) {
    // Exactly one digit must follow the point: "120.5" gives 1200 + 5, while "120." and "120.55"
    // are refused.
    if (text.size() != point + 2 || !IsDigit(text[point + 1])) return std::nullopt;
    tenths += text[point + 1] - '0';
  }
  // The exact range check: "300.5" gets this far as 3005 and is refused.
  if (tenths < kSlowestTempo.tenths || tenths > kFastestTempo.tenths) return std::nullopt;
  return Tempo{tenths};
}

std::string TempoText(Tempo tempo, bool decimal) {
  std::string text = std::to_string(tempo.tenths / 10);
  if (decimal || tempo.tenths % 10 != 0) {
    text += '.';
    text += static_cast<char>('0' + tempo.tenths % 10);
  }
  return text;
}

Tempo Nudged(Tempo tempo, int tenths) {
  return {std::clamp(tempo.tenths + tenths, kSlowestTempo.tenths, kFastestTempo.tenths)};
}

Time ClockInstant(Time origin, uint64_t k, Tempo tempo) {
  // Every `tenths` clocks last exactly 25 s: at 120 BPM (1200), clock 1201 falls at 25 s +
  // 20,833,333 ns.
  const uint64_t tenths = static_cast<uint64_t>(tempo.tenths);
  // Split so that no product overflows, however long the run: (k mod tenths) × 25e9 < 2^63.
  const uint64_t ns = (k / tenths) * kNanosecondsPerTenthsPeriod +
                      (k % tenths) * kNanosecondsPerTenthsPeriod / tenths;
  return origin + std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(ns));
}

}  // namespace rx11
