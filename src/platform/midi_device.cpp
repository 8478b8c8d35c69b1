#include "platform/midi_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>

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

// A MIDI byte-stream device. Bytes that the device cannot take at once wait here, in order, and
// go out first when it can; CanSend is true only once they have gone, so the interface sees
// MIDI OUT busy exactly while the device is full and no byte is dropped or waited for.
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

 private:
  bool Write(uint8_t byte);
  bool FlushPending();

  std::string path_;
  int fd_;
  std::optional<termios> saved_;  // the terminal's modes before it was made raw
  std::deque<uint8_t> pending_;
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
  return FlushPending();
}

void MidiDevice::Send(uint8_t byte) {
  if (FlushPending() && Write(byte)) return;
  pending_.push_back(byte);
}

// True when the device took the byte, false when it is full for now.
bool MidiDevice::Write(uint8_t byte) {
  const ssize_t n = write(fd_, &byte, 1);
  if (n == 1) return true;
  if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
  MidiFailed(path_, std::strerror(errno));
}

bool MidiDevice::FlushPending() {
  while (!pending_.empty()) {
    if (!Write(pending_.front())) return false;
    pending_.pop_front();
  }
  return true;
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
