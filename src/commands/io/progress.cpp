/*
 * Redraws the count over itself with a carriage return, tracking whether a line is open and needs
 * a newline.
 */
#include "commands/io/progress.h"

namespace rx11 {

void ProgressLine::Moved(size_t done, size_t total) {
  done_ = done;
  total_ = total;
  shown_changed_ = true;
  const Time now = clock_.Now();
  // A count skipped here stays marked by `shown_changed_`, so Ended still writes the last one.
  if (next_ && now < *next_) return;
  next_ = now + kInterval;
  Show();
}

void ProgressLine::Ended() {
  if (shown_changed_) Show();
  if (started_) out_ << "\n" << std::flush;
  started_ = false;
  next_.reset();
}

void ProgressLine::Waiting(const std::string& line) {
  if (started_) out_ << "\n";
  started_ = false;
  out_ << line << "\n" << std::flush;
}

void ProgressLine::Show() {
  out_ << "\r" << done_ << " of " << total_ << " bytes" << std::flush;
  started_ = true;
  shown_changed_ = false;
}

}  // namespace rx11
