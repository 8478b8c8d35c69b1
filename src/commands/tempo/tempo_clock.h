#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/tempo/tempo.h"
#include "platform/deadline_sleeper.h"
#include "platform/pc/pc.h"
#include "platform/timed_sending.h"

namespace rx11 {

// A run of the tempo clock as asked: timing clocks at `tempo`, `clocks` of them (none: until
// stopped), with Start before the first and Stop after the last when `start` is set.
struct ClockRun {
  Tempo tempo;
  bool decimal = false;  // the tempo was given with a decimal, and is shown with one
  std::optional<uint64_t> clocks;
  bool start = false;
};

// Hears the tempo and the beat as a run goes: at the first clock of each beat.
class TempoLine {
 public:
  virtual ~TempoLine() = default;
  virtual void Beat(const std::string& tempo, uint64_t beat) = 0;
  // The run is over, however it ended.
  virtual void Ended() = 0;
};

class NoTempoLine final : public TempoLine {
 public:
  void Beat(const std::string&, uint64_t) override {}
  void Ended() override {}
};

// Sends timing clocks through the interface, each at its own instant counted from an origin
// (ClockInstant): a clock that is late goes at once and the next is again on its own instant.
// Keys typed meanwhile play the run live: `+` and `-` change the tempo by 1 BPM, `>` and `<` by
// 0.1, each counted from the last clock sent as a new origin; the space bar sends Stop and,
// pressed again, Continue, with no clocks between; `q` ends the run as Ctrl-C does. Where the
// connection places messages at their instants (`timing` has a lead), each clock is given that
// lead ahead of its instant, with it; clock 0 of a run is then that lead from its start.
class TempoClock {
 public:
  TempoClock(Pc& pc, DeadlineSleeper& sleeper, TimedSending& timing, TempoLine& line,
             const ClockRun& run);

  // Runs to the last clock (and the Stop after it); a signal or `q` ends it with ProgramExit.
  void Run();

  uint64_t sent() const { return sent_; }
  // Whether the instrument was told to run (Start or Continue) and not yet to stop.
  bool OwesStop() const { return owes_stop_; }
  Tempo tempo() const { return tempo_; }
  std::string TempoShown() const { return TempoText(tempo_, decimal_); }

 private:
  void Begin(std::optional<uint8_t> message);
  void SendAt(uint8_t message, Time due);
  Time WaitForNextClock();
  void Key(char key);
  void Retime(Tempo tempo);
  void PauseOrContinue();

  Pc& pc_;
  DeadlineSleeper& sleeper_;
  TimedSending& timing_;
  TempoLine& line_;
  const ClockRun run_;
  Tempo tempo_;
  bool decimal_;
  Time origin_{};
  uint64_t k_ = 0;     // clocks sent since the origin
  uint64_t sent_ = 0;  // clocks sent in all
  bool paused_ = false;
  bool owes_stop_ = false;
};

}  // namespace rx11
