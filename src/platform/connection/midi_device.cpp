#include "platform/connection/midi_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>

#include "platform/connection/cable_pace.h"
#include "platform/connection/midi_nodes.h"
#include "platform/connection/outgoing_batch.h"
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

constexpr uint8_t kSysExEnd = 0xF7;

// What a terminal device still holds to send: a serial port's output queue. A pseudo terminal
// reports none (what it holds waits for a reader, not for a cable), and neither does a
// terminal that cannot tell.
size_t TerminalOutputQueued(int fd) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<size_t>(queued);
}

// A MIDI byte-stream device. None of its calls waits: bytes go to the device as OutgoingBatch
// groups them and no faster than the cable behind it carries them (CablePace), what the device
// refuses stays in the program, and CanSend says no until what is due has gone. After the end
// of a system-exclusive message it says no until that end has left on the cable (and a serial
// port's output has drained), so that a pause or a wait after a message counts from there. The
// interface then shows MIDI OUT busy, and the program sleeps in its waiter (the screen shown,
// the keys and signals looked at, its limit running) until RoomAt, or, where the device's own
// buffer is full, until the device has room.
class MidiDevice final : public MidiConnection {
 public:
  MidiDevice(std::string path, int fd, std::optional<termios> saved, const Clock& clock)
      : path_(std::move(path)),
        fd_(fd),
        saved_(saved),
        pace_(clock, saved ? CablePace::Queued([fd] { return TerminalOutputQueued(fd); })
                           : CablePace::Queued()) {}
  ~MidiDevice() override;
  MidiDevice(const MidiDevice&) = delete;
  MidiDevice& operator=(const MidiDevice&) = delete;

  const std::string& Name() const override { return path_; }
  size_t Receive(uint8_t* buffer, size_t capacity) override;
  bool CanSend() override;
  void Send(uint8_t byte) override;
  int PollFd() const override { return fd_; }
  // A terminal device (a pseudo terminal, a serial port) reports room once its buffer has
  // drained by a page or below a mark; a raw MIDI node reports it for each byte the cable
  // takes, 3125 times a second, and the waiter's short sleep lets room for many gather. While
  // the cable's pace holds bytes back, the device has room it must not be given: RoomAt says
  // when.
  bool PollFdShowsRoom() const override { return saved_.has_value() && !room_at_; }
  std::optional<Time> RoomAt() const override { return room_at_; }

 private:
  void PassOn();
  bool LastEndOnTheCable();
  [[noreturn]] void WriteFailed(int error);

  std::string path_;
  int fd_;
  std::optional<termios> saved_;  // the terminal's modes before it was made raw
  CablePace pace_;
  OutgoingBatch out_;
  bool ending_ = false;  // a message's F7 was handed over and may not have left on the cable
  std::optional<Time> room_at_;  // when the cable's pace gives MIDI OUT room again
};

// The program is ending: what the device refuses now is let go.
MidiDevice::~MidiDevice() {
  const std::span<const uint8_t> held = out_.Held();
  if (!held.empty()) {
    [[maybe_unused]] const ssize_t taken = write(fd_, held.data(), held.size());
  }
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
  room_at_.reset();
  if (out_.Due()) PassOn();
  if (out_.Due()) return false;
  return !ending_ || LastEndOnTheCable();
}

void MidiDevice::Send(uint8_t byte) {
  out_.Add(byte);
  if (out_.Due()) PassOn();
}

// Hands the device as much of what is held as it takes now, once the cable's pace lets it
// have all of it. A signal that interrupts the write says nothing about the device: the next
// look tries again.
void MidiDevice::PassOn() {
  const std::span<const uint8_t> held = out_.Held();
  room_at_ = pace_.HandAt(held.size());
  if (room_at_) return;
  const ssize_t n = write(fd_, held.data(), held.size());
  if (n > 0) {
    const size_t taken = static_cast<size_t>(n);
    if (taken == held.size() && held.back() == kSysExEnd) ending_ = true;
    pace_.Handed(taken);
    out_.Taken(taken);
    return;
  }
  if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
  WriteFailed(errno);
}

bool MidiDevice::LastEndOnTheCable() {
  room_at_ = pace_.OnCableAt();
  if (room_at_) return false;
  ending_ = false;
  return true;
}

// A terminal whose other side has closed refuses writes with EIO.
void MidiDevice::WriteFailed(int error) {
  pollfd out{fd_, POLLOUT, 0};
  if (poll(&out, 1, 0) > 0 && (out.revents & (POLLERR | POLLHUP))) {
    MidiFailed(path_, "the device hung up");
  }
  MidiFailed(path_, std::strerror(error));
}

// The cause is taken before the descriptor is closed, which may change errno.
[[noreturn]] void RefuseOpened(int fd, const std::string& path, const std::string& cause) {
  close(fd);
  MidiUnavailable(path, cause);
}

// The path of the device `name` stands for: an ALSA name as amidi -l lists it is its raw MIDI
// node; anything else is a path.
std::string DevicePath(const std::string& name) {
  const std::optional<HwNode> node = HwMidiNode(name);
  if (!node) return name;
  if (!node->problem.empty()) MidiUnavailable(name, node->problem);
  return node->path;
}

}  // namespace

std::unique_ptr<MidiConnection> OpenMidiDevice(const std::string& name, const Clock& clock) {
  const std::string path = DevicePath(name);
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
  return std::make_unique<MidiDevice>(path, fd, saved, clock);
}

}  // namespace rx11
