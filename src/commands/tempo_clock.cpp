#include "commands/tempo_clock.h"

#include <csignal>

#include "mpu_uart/mpu_uart.h"
#include "platform/program_exit.h"
#include "rx11/frames.h"

namespace rx11 {

TempoClock::TempoClock(Pc& pc, DeadlineSleeper& sleeper, TempoLine& line, const ClockRun& run)
    : pc_(pc),
      sleeper_(sleeper),
      line_(line),
      run_(run),
      tempo_(run.tempo),
      decimal_(run.decimal) {}

void TempoClock::Run() {
  origin_ = pc_.clock.Now();
  if (run_.start) {
    MpuSend(pc_, message::kStart);
    owes_stop_ = true;
  }
  while (!run_.clocks || sent_ < *run_.clocks) {
    WaitForNextClock();
    MpuSend(pc_, message::kTimingClock);
    ++k_;
    if (sent_++ % kClocksPerBeat == 0) line_.Beat(TempoShown(), sent_ / kClocksPerBeat + 1);
  }
  if (owes_stop_) {
    MpuSend(pc_, message::kStop);
    owes_stop_ = false;
  }
}

void TempoClock::WaitForNextClock() {
  for (;;) {
    std::optional<Time> due;
    if (!paused_) {
      due = ClockInstant(origin_, k_, tempo_);
      if (pc_.clock.Now() >= *due) return;
    }
    for (char key : sleeper_.SleepUntil(due)) Key(key);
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
  MpuSend(pc_, paused_ ? message::kStop : message::kContinue);
  if (!paused_) {
    origin_ = pc_.clock.Now();
    k_ = 0;
  }
}

}  // namespace rx11
