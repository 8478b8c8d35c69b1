#include "commands/tempo/tempo_clock.h"

#include <csignal>

#include "mpu_uart/mpu_uart.h"
#include "platform/program_exit.h"
#include "rx11/frames.h"

namespace rx11 {

TempoClock::TempoClock(Pc& pc, DeadlineSleeper& sleeper, TimedSending& timing, TempoLine& line,
                       const ClockRun& run)
    : pc_(pc),
      sleeper_(sleeper),
      timing_(timing),
      line_(line),
      run_(run),
      tempo_(run.tempo),
      decimal_(run.decimal) {}

void TempoClock::Run() {
  Begin(run_.start ? std::optional<uint8_t>(message::kStart) : std::nullopt);
  owes_stop_ = run_.start;
  while (!run_.clocks || sent_ < *run_.clocks) {
    SendAt(message::kTimingClock, WaitForNextClock());
    ++k_;
    if (sent_++ % kClocksPerBeat == 0) line_.Beat(TempoShown(), sent_ / kClocksPerBeat + 1);
  }
  if (owes_stop_) {
    MpuSend(pc_, message::kStop);
    owes_stop_ = false;
  }
}

// Clock 0 comes the connection's lead from now, so that even the first is given in time to be
// placed at its instant; Start or Continue goes just before it.
void TempoClock::Begin(std::optional<uint8_t> message) {
  origin_ = pc_.clock.Now() + timing_.Lead();
  k_ = 0;
  if (message) SendAt(*message, origin_);
}

void TempoClock::SendAt(uint8_t message, Time due) {
  timing_.NextDueAt(due);
  MpuSend(pc_, message);
}

// The instant of the next clock, once it is the connection's lead away (or past).
Time TempoClock::WaitForNextClock() {
  for (;;) {
    std::optional<Time> wake;
    if (!paused_) {
      const Time due = ClockInstant(origin_, k_, tempo_);
      if (pc_.clock.Now() >= due - timing_.Lead()) return due;
      wake = due - timing_.Lead();
    }
    for (char key : sleeper_.SleepUntil(wake)) Key(key);
  }
}

void TempoClock::Key(char key) {
  switch (key) {
    case '+':
      return Retime(Nudged(tempo_, 10));
    case '-':
      return Retime(Nudged(tempo_, -10));
    case '>':
      return Retime(Nudged(tempo_, 1));
    case '<':
      return Retime(Nudged(tempo_, -1));
    case ' ':
      return PauseOrContinue();
    case 'q':
    case 'Q':
      Fail(128 + SIGINT, "");
    default:
      return;
  }
}

// The last clock sent becomes clock 0 of the new tempo, so that the next comes one new period
// after it: the schedule neither jumps nor drifts.
void TempoClock::Retime(Tempo tempo) {
  if (tempo.tenths % 10 != 0) decimal_ = true;
  if (k_ > 0 && !paused_) {
    origin_ = ClockInstant(origin_, k_ - 1, tempo_);
    k_ = 1;
  }
  tempo_ = tempo;
}

// Continue is followed by the next clock at once, as Start is by the first; the clocks after
// it count from there.
void TempoClock::PauseOrContinue() {
  paused_ = !paused_;
  owes_stop_ = !paused_;
  if (paused_) {
    MpuSend(pc_, message::kStop);
  } else {
    Begin(message::kContinue);
  }
}

}  // namespace rx11
