#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "commands/tempo/tempo_clock.h"

namespace rx11 {

// `120.5 BPM  beat 17` on one line of a terminal, rewritten in place at the first clock of each
// beat; the line is ended when the run is.
class TempoLineOn final : public TempoLine {
 public:
  explicit TempoLineOn(std::ostream& out) : out_(out) {}

  void Beat(const std::string& tempo, uint64_t beat) override;
  void Ended() override;

 private:
  std::ostream& out_;
  size_t shown_ = 0;  // the length of what the line shows
};

}  // namespace rx11
