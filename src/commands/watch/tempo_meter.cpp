#include "commands/watch/tempo_meter.h"

#include <cmath>
#include <cstdlib>

namespace rx11 {
namespace {

constexpr double kNanosecondsPerMinute = 60e9;

std::string TempoWords(long tenths) {
  return "clock " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " BPM";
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
  const long tenths = std::lround(kNanosecondsPerMinute * 10 / static_cast<double>(beat));
  if (said_ && std::labs(tenths - *said_) < kTempoStepTenths) return std::nullopt;
  said_ = tenths;
  return TempoWords(tenths);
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
