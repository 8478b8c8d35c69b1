#include "support/fakes.h"

#include <cstdio>

#include "platform/program_exit.h"

namespace rx11::testing {

void ScriptedKeyboard::Type(std::string_view text) {
  for (char c : text) codes_.push_back(static_cast<uint8_t>(c));
}

void ScriptedKeyboard::Extended(uint8_t scan_code) {
  codes_.push_back(0);
  codes_.push_back(scan_code);
}

size_t ScriptedKeyboard::Answer(std::string_view keys) {
  // Counts answers taken and still queued: with 2 taken and 3 waiting, the new one starts at index
  // 5.
  const size_t first = answered_ + answers_.size();
  for (char c : keys) answers_.push_back(static_cast<uint8_t>(c));
  return first;
}

uint8_t ScriptedKeyboard::NextKey() {
  if (codes_.empty()) return TakeAnswer();
  uint8_t code = codes_.front();
  codes_.pop_front();
  return code;
}

uint8_t ScriptedKeyboard::TakeAnswer() {
  if (answers_.empty()) throw ScriptExhausted("the program waits for a key the script lacks");
  // Runs before the screen is copied, so what the hook draws appears in Seen().
  if (on_answer) on_answer(answered_);
  if (screen_) {
    std::array<std::string, Screen::kRows> rows;
    for (int r = 1; r <= Screen::kRows; ++r) rows[r - 1] = screen_->RowText(r);
    seen_.push_back(rows);
  }
  const int code = answers_.front();
  answers_.pop_front();
  ++answered_;
  if (code == kBreakAnswer) {
    // The break is left for TakeBreak to report, and the key returned is 0.
    break_ = true;
    return 0;
  }
  return static_cast<uint8_t>(code);
}

bool ScriptedKeyboard::TakeBreak() {
  bool pressed = break_;
  break_ = false;
  return pressed;
}

size_t ScriptedInstrument::Receive(uint8_t* buffer, size_t capacity) {
  if (on_receive) on_receive(delivered_);
  size_t n = 0;
  while (n < capacity && !incoming_.empty()) {
    buffer[n++] = incoming_.front();
    incoming_.pop_front();
  }
  delivered_ += n;
  return n;
}

void ScriptedInstrument::Send(uint8_t byte) {
  sent.push_back(byte);
  if (on_send) on_send(byte);
}

void ScriptedInstrument::Reply(const std::vector<uint8_t>& bytes) {
  incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
}

void FakeWaiter::Park(const WaitFor& what) {
  if (++parks > limit) throw ScriptExhausted("the program keeps waiting");
  last_wait = what;
  // Runs before the signal check, so a hook can raise a signal for this same park.
  if (on_park) on_park();
  if (signal != 0 && !ending) throw ProgramExit(signal, "");
  std::optional<Time> goal = what.until;
  if (const std::optional<Time> next = what.midi_in && arrival ? arrival() : std::nullopt) {
    // The earlier time wins: a deadline at 1010 s and an arrival at 1004 s stop the clock at 1004
    // s.
    if (!goal || *next < *goal) goal = next;
  }
  if (goal && *goal > clock_.Now()) {
    clock_.Set(*goal);
  } else {
    // A goal already reached still moves time on, so polling loops make progress.
    clock_.Advance(std::chrono::milliseconds(1));
  }
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    if (i) out += ' ';
    out += buf;
  }
  return out;
}

}  // namespace rx11::testing
