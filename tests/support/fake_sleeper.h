#pragma once

#include <algorithm>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/deadline_sleeper.h"
#include "platform/program_exit.h"
#include "support/fakes.h"

namespace rx11::testing {

// Sleeps by moving the fake clock: to the deadline, `late` after it when the test says so, or
// to the time a key is typed when that comes first; a signal the test sends ends the program
// (ProgramExit with its status) at the sleep that reaches its time.
class FakeSleeper final : public DeadlineSleeper {
 public:
  explicit FakeSleeper(FakeClock& clock) : clock_(clock) {}

  std::string SleepUntil(std::optional<Time> deadline) override {
    if (signal_ && (!deadline || signal_->first <= *deadline)) {
      const auto [at, status] = *signal_;
      signal_.reset();
      clock_.Set(std::max(clock_.Now(), at));
      Fail(status, "");
    }
    if (!keys_.empty() && (!deadline || keys_.front().first <= *deadline)) {
      auto [at, keys] = keys_.front();
      keys_.pop_front();
      if (at > clock_.Now()) clock_.Set(at);
      return keys;
    }
    if (!deadline) throw std::runtime_error("a sleep without end and no key to come");
    clock_.Set(*deadline + (late_.empty() ? Duration::zero() : late_.front()));
    if (!late_.empty()) late_.pop_front();
    return {};
  }

  void Type(Time at, std::string keys) { keys_.emplace_back(at, std::move(keys)); }
  void Late(std::vector<Duration> lateness) { late_.assign(lateness.begin(), lateness.end()); }
  void Signal(Time at, int status) { signal_.emplace(at, status); }

 private:
  FakeClock& clock_;
  std::deque<std::pair<Time, std::string>> keys_;
  std::deque<Duration> late_;
  std::optional<std::pair<Time, int>> signal_;
};

}  // namespace rx11::testing
