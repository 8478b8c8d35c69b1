#include "commands/tempo/tempo_line.h"

namespace rx11 {

void TempoLineOn::Beat(const std::string& tempo, uint64_t beat) {
  std::string text = tempo + " BPM  beat " + std::to_string(beat);
  const size_t length = text.size();
  // Blanks over what a longer line before left.
  if (length < shown_) text.append(shown_ - length, ' ');
  out_ << "\r" << text << std::flush;
  shown_ = length;
}

void TempoLineOn::Ended() {
  if (shown_ > 0) out_ << "\n" << std::flush;
  shown_ = 0;
}

}  // namespace rx11
