#include "platform/connection/midi_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/host/signals.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

// Raw 8-bit: no echo, no line editing, no signal or flow-control characters, no CR/NL
// translation, no parity, nothing stripped from bit 7. VMIN 1 makes an empty non-blocking read
// report EAGAIN, so that a read of 0 bytes only ever means the device hung up. CLOCAL lets a
// serial port without modem lines be read; the line speed stays as the user set it.
termios RawMode(termios mode) {
  cfmakeraw(&mode);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | INPCK);
  mode.c_cflag |= CLOCAL | CREAD;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

using SteadyTime = std::chrono::steady_clock::time_point;

// Rounded up, so that a poll that times out has reached the deadline.
int MillisecondsUntil(SteadyTime deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// A MIDI byte-stream device. Once a write has found it full, CanSend asks the device whether it
// has room again, so the interface shows MIDI OUT busy (and the program sleeps) while the device
// drains; until then it costs no system call. Send hands every byte to the device before it
// returns: a byte held back in the program would wait for the next send, which may never come
// (the F7 of a dump, before the user quits).
class MidiDevice final : public MidiConnection {
 public:
  MidiDevice(std::string path, int fd, std::optional<termios> saved)
      : path_(std::move(path)), fd_(fd), saved_(saved) {}
  ~MidiDevice() override;
  MidiDevice(const MidiDevice&) = delete;
  MidiDevice& operator=(const MidiDevice&) = delete;

  const std::string& Name() const override { return path_; }
  size_t Receive(uint8_t* buffer, size_t capacity) override;
  bool CanSend() override;
  void Send(uint8_t byte) override;
  int PollFd() const override { return fd_; }
  void WhileSendWaits(std::function<void()> look) override { look_ = std::move(look); }

 private:
  // How long a device that said it had room may refuse a byte before it counts as stuck.
  static constexpr std::chrono::seconds kStuckLimit{2};

  bool Write(uint8_t byte);
  bool HasRoomNow();
  bool WaitForRoom(SteadyTime deadline);
  void CheckHangUp(const pollfd& out);

  std::string path_;
  int fd_;
  std::optional<termios> saved_;  // the terminal's modes before it was made raw
  bool full_ = false;             // the last write found the device full
  std::function<void()> look_;    // called while Send waits
};

MidiDevice::~MidiDevice() {
  // A device that hung up refuses the old modes; there is nothing left to restore then.
  if (saved_) tcsetattr(fd_, TCSANOW, &*saved_);
  close(fd_);
}

size_t MidiDevice::Receive(uint8_t* buffer, size_t capacity) {
  if (capacity == 0) return 0;
  const ssize_t n = read(fd_, buffer, capacity);
  if (n > 0) return static_cast<size_t>(n);
  if (n == 0) MidiFailed(path_, "the device hung up");
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  MidiFailed(path_, std::strerror(errno));
}

bool MidiDevice::CanSend() {
  if (full_ && HasRoomNow()) full_ = false;
  return !full_;
}

// The limit runs from the first write the device refused, whatever wakes the wait meanwhile.
void MidiDevice::Send(uint8_t byte) {
  std::optional<SteadyTime> deadline;
  while (!Write(byte)) {
    full_ = true;
    if (!deadline) deadline = std::chrono::steady_clock::now() + kStuckLimit;
    if (!WaitForRoom(*deadline)) MidiNotResponding(path_);
  }
}

// True when the device took the byte, false when it is full for now.
bool MidiDevice::Write(uint8_t byte) {
  const ssize_t n = write(fd_, &byte, 1);
  if (n == 1) return true;
  if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
  MidiFailed(path_, std::strerror(errno));
}

// A signal that interrupts the poll says nothing about the device.
bool MidiDevice::HasRoomNow() {
  pollfd out{fd_, POLLOUT, 0};
  int n;
  while ((n = poll(&out, 1, 0)) < 0 && errno == EINTR) {
  }
  if (n < 0) MidiFailed(path_, std::strerror(errno));
  CheckHangUp(out);
  return n > 0;
}

// A signal (a key's SIGIO, a resize) wakes the wait without ending it: it goes on for the time
// that is left, after a look at what the signal may mean. The signals' wake-up descriptor ends a
// sleep that began just after one came.
bool MidiDevice::WaitForRoom(SteadyTime deadline) {
  for (;;) {
    EndIfTerminated();
    if (look_) look_();
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int n = poll(fds, 2, MillisecondsUntil(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) MidiFailed(path_, std::strerror(errno));
    CheckHangUp(fds[0]);
    if (fds[0].revents & POLLOUT) return true;
    if (n == 0) return false;
    ClearSignalWake();
  }
}

void MidiDevice::CheckHangUp(const pollfd& out) {
  if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) MidiFailed(path_, "the device hung up");
}

// The cause is taken before the descriptor is closed, which may change errno.
[[noreturn]] void RefuseOpened(int fd, const std::string& path, const std::string& cause) {
  close(fd);
  MidiUnavailable(path, cause);
}

}  // namespace

std::unique_ptr<MidiConnection> OpenMidiDevice(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) MidiUnavailable(path, std::strerror(errno));
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    RefuseOpened(fd, path, "a regular file, not a device");
  }
  std::optional<termios> saved;
  if (isatty(fd)) {
    termios mode;
    if (tcgetattr(fd, &mode) != 0) RefuseOpened(fd, path, std::strerror(errno));
    const termios raw = RawMode(mode);
    if (tcsetattr(fd, TCSANOW, &raw) != 0) RefuseOpened(fd, path, std::strerror(errno));
    saved = mode;
  }
  return std::make_unique<MidiDevice>(path, fd, saved);
}

}  // namespace rx11
