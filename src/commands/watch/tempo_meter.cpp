#include "commands/watch/tempo_meter.h"

#include <algorithm>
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
  ring_[count_ % ring_.size()] = at;
  ++count_;
  if (count_ < ring_.size()) return std::nullopt;
  // Clocks taken in one batch carry one instant: a beat of none has no tempo.
  const auto beat = std::chrono::duration_cast<std::chrono::nanoseconds>(Beat()).count();
  if (beat <= 0) return std::nullopt;
  const long tenths = std::lround(kNanosecondsPerMinute * 10 / static_cast<double>(beat));
  if (said_ && std::labs(tenths - *said_) < kTempoStepTenths) return std::nullopt;
  said_ = tenths;
  return TempoWords(tenths);
}

Time TempoMeter::Newest() const {
  return ring_[(count_ - 1) % ring_.size()];
}

// A beat measured over the clocks held, or kLongestBeat while a single one is.
Duration TempoMeter::Beat() const {
  const uint64_t held = std::min<uint64_t>(count_, ring_.size());
  if (held < 2) return kLongestBeat;
  const Time oldest = ring_[count_ % held];
  return (Newest() - oldest) * kClocksPerBeat / static_cast<int64_t>(held - 1);
}

std::optional<Time> TempoMeter::StopDue() const {
  if (count_ == 0) return std::nullopt;
  return Newest() + Beat();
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
