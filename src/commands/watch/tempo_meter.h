#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "commands/tempo/tempo.h"
#include "platform/clock.h"

namespace rx11 {

// The tempo of the timing clocks that arrive, as the monitor shows it: measured over the last
// beat (24 clocks, so that the wobble of a single interval, a millisecond of a 20 ms one at
// 120 BPM, hardly shows), said when the first beat is complete ("clock 120.0 BPM"), again when
// it has moved by half a beat a minute or more from the tempo last said (as shown, to a
// tenth), and "clock stopped" once a beat's time has passed without a clock.
class TempoMeter {
 public:
  static constexpr long kTempoStepTenths = 5;
  // The wait for the next clock before a tempo is known from two of them: a beat at the
  // slowest tempo the program's own clock runs at.
  static constexpr Duration kLongestBeat =
      std::chrono::nanoseconds(60'000'000'000LL * 10 / kSlowestTempo.tenths);

  // A timing clock that arrived `at`; the line's words when one is due ("clock 120.0 BPM").
  std::optional<std::string> Clock(Time at);

  // When the clocks count as stopped: a beat's time after the last one; none while none run.
  std::optional<Time> StopDue() const;

  // The run of clocks is over (it is StopDue or later): the line's words, "clock stopped", or
  // for a run shorter than a beat "clock stopped after 5 timing clocks".
  std::string Stop();

 private:
  Duration Beat() const;
  // The instant of the last clock; only while clocks run.
  Time Newest() const;

  // The instants of the last beat's clocks in a ring: clock n of the run (from 0) at n modulo
  // its size: once the ring is full, the oldest is where the next one goes.
  std::array<Time, kClocksPerBeat + 1> ring_{};
  uint64_t count_ = 0;        // clocks of this run
  std::optional<long> said_;  // tenths of a BPM
};

}  // namespace rx11
