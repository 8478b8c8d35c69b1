#include "commands/watch/tempo_meter.h"

#include <cmath>
#include <cstdio>

namespace rx11 {
namespace {

constexpr double kNanosecondsPerMinute = 60e9;

std::string TempoWords(double bpm) {
  char text[48];
  std::snprintf(text, sizeof text, "clock %.1f BPM", bpm);
  return text;
}

}  // namespace

std::optional<std::string> TempoMeter::Clock(Time at) {
  if (held_ == ring_.size()) {
    first_ = (first_ + 1) % ring_.size();
    --held_;
  }
  ring_[(first_ + held_) % ring_.size()] = at;
  ++held_;
  ++count_;
  if (held_ < ring_.size()) return std::nullopt;
  // Clocks taken in one batch carry one instant: a beat of none has no tempo.
  const auto beat = std::chrono::duration_cast<std::chrono::nanoseconds>(Beat()).count();
  if (beat <= 0) return std::nullopt;
  const double bpm = kNanosecondsPerMinute / static_cast<double>(beat);
  if (said_ && std::fabs(bpm - *said_) < kTempoStep) return std::nullopt;
  said_ = bpm;
  return TempoWords(bpm);
}

// A beat measured over the clocks held, or kLongestBeat while a single one is.
Duration TempoMeter::Beat() const {
  if (held_ < 2) return kLongestBeat;
  const Time oldest = ring_[first_];
  const Time newest = ring_[(first_ + held_ - 1) % ring_.size()];
  return (newest - oldest) * kClocksPerBeat / static_cast<int64_t>(held_ - 1);
}

std::optional<Time> TempoMeter::StopDue() const {
  if (held_ == 0) return std::nullopt;
  return ring_[(first_ + held_ - 1) % ring_.size()] + Beat();
}

std::string TempoMeter::Stop() {
  const bool measured = said_.has_value();
  const uint64_t count = count_;
  *this = TempoMeter();
  if (measured) return "clock stopped";
  return "clock stopped after " + std::to_string(count) +
         (count == 1 ? " timing clock" : " timing clocks");
}

}  // namespace rx11
