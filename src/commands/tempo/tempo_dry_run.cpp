#include "commands/tempo/tempo_dry_run.h"

#include <cstdint>
#include <string>

#include "platform/connection/midi_log.h"
#include "rx11/frames.h"

namespace rx11 {
namespace {

std::string LineOf(uint8_t message) {
  const uint8_t bytes[] = {message};
  return MidiLogLine(kSentPrefix, bytes);
}

}  // namespace

// A beat's clocks go as one write: a run of millions of beats costs a write a beat, not a line.
void PrintClockRun(const ClockRun& run, std::ostream& out) {
  const uint64_t clocks = run.clocks.value_or(0);
  if (run.start) out << LineOf(message::kStart);
  const std::string clock = LineOf(message::kTimingClock);
  std::string beat;
  for (int i = 0; i < kClocksPerBeat; ++i) beat += clock;
  for (uint64_t b = 0; b < clocks / kClocksPerBeat && out; ++b) out << beat;
  for (uint64_t c = 0; c < clocks % kClocksPerBeat && out; ++c) out << clock;
  if (run.start && out) out << LineOf(message::kStop);
}

}  // namespace rx11
