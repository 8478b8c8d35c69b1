#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/connection/midi_connection.h"
#include "platform/mpu401/waiter.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"

namespace rx11::testing {

// Thrown when the program under test waits for something its script does not hold, so that a
// test fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FakeClock final : public Clock {
 public:
  Time Now() const override { return now_; }
  void Advance(Duration d) { now_ += d; }
  void Set(Time t) { now_ = t; }

 private:
  Time now_{std::chrono::seconds(1000)};
};

// A keyboard typed from a script, with two kinds of keys. Keys typed ahead (Type, Key,
// Extended: 0 and a scan code) wait in the buffer at once, so they also end a dump capture.
// Answers are typed only when the program waits for a key and none is typed ahead, as a user
// answers what the screen asks; the screen given at construction is noted each time an answer
// is taken. Break() presses Ctrl-C now.
class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(const Screen* screen = nullptr) : screen_(screen) {}

  void Type(std::string_view text);
  void Key(uint8_t code) { codes_.push_back(code); }
  void Extended(uint8_t scan_code);
  void Break() { break_ = true; }

  // Returns the index of the answer's first key, for Seen().
  size_t Answer(std::string_view keys);
  // Ctrl-C pressed when the program next waits for a key.
  void AnswerBreak() { answers_.push_back(kBreakAnswer); }
  // Screen row `row` as it was when answer key `index` was taken.
  std::string Seen(size_t index, int row) const { return seen_.at(index).at(row - 1); }

  bool KeyWaiting() override { return !codes_.empty(); }
  uint8_t NextKey() override;
  bool TakeBreak() override;
  void Flush() override { codes_.clear(); }

  // Keys typed ahead and not yet read.
  size_t Pending() const { return codes_.size(); }

  // Runs as answer key `index` is taken, before the program sees it: something that happens
  // while the user types.
  std::function<void(size_t index)> on_answer;

 private:
  static constexpr int kBreakAnswer = -1;
  uint8_t TakeAnswer();

  const Screen* screen_;
  std::deque<uint8_t> codes_;
  std::deque<int> answers_;
  size_t answered_ = 0;
  std::vector<std::array<std::string, Screen::kRows>> seen_;
  bool break_ = false;
};

// The instrument side of the MIDI connection, scripted by the test: what the program sent is
// kept in `sent`; bytes given to Reply() arrive at MIDI IN; `on_send` sees each byte sent and
// may reply. `stuck` makes MIDI OUT refuse every byte; `on_finish` sees the program's end.
class ScriptedInstrument final : public MidiConnection {
 public:
  const std::string& Name() const override { return name_; }
  size_t Receive(uint8_t* buffer, size_t capacity) override;
  bool CanSend() override { return !stuck; }
  void Send(uint8_t byte) override;
  void Finish() override {
    if (on_finish) on_finish();
  }

  void Reply(const std::vector<uint8_t>& bytes);
  void Reply(uint8_t byte) { incoming_.push_back(byte); }
  size_t Unread() const { return incoming_.size(); }

  std::vector<uint8_t> sent;
  bool stuck = false;
  std::function<void(uint8_t)> on_send;
  std::function<void()> on_finish;
  // Called before each Receive with the number of bytes delivered so far, for tests that make
  // something happen in the middle of a transfer.
  std::function<void(size_t)> on_receive;

 private:
  std::string name_ = "scripted";
  std::deque<uint8_t> incoming_;
  size_t delivered_ = 0;
};

// Parks by moving the fake clock: to `until` when given, else by one millisecond; a park that
// waits for MIDI IN ends sooner at the time `arrival` gives, when the script will send
// something then, as a real one wakes on the byte. Fails the
// test with ScriptExhausted after `limit` parks in a row without the clock reaching a goal, so
// a program waiting for ever does not hang the suite.
class FakeWaiter final : public Waiter {
 public:
  explicit FakeWaiter(FakeClock& clock) : clock_(clock) {}
  void Park(const WaitFor& what) override;
  void SetEnding(bool on) override { ending = on; }

  unsigned parks = 0;
  unsigned limit = 1'000'000;
  std::optional<WaitFor> last_wait;  // what the latest park waited for
  std::function<void()> on_park;     // runs at each park (a key pressed while waiting, say)
  // A signal that has come, as its exit status: every park raises it, as the program's waiter
  // raises SIGTERM at every wait, except while `ending` (SetEnding) is set.
  int signal = 0;
  bool ending = false;
  std::function<std::optional<Time>()> arrival;  // when the script next sends, if it will

 private:
  FakeClock& clock_;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values);
std::string Hex(const std::vector<uint8_t>& bytes);  // "F0 43 10"

}  // namespace rx11::testing
