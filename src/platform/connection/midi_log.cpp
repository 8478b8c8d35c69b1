#include "platform/connection/midi_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/connection/midi_status.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A pipe or FIFO that is full has a reader that takes nothing.
std::string Reason(int error) {
  if (error == EAGAIN || error == EWOULDBLOCK) return "its reader stopped reading";
  return std::strerror(error);
}

}  // namespace

std::string MidiLogLine(std::string_view prefix, std::span<const uint8_t> message) {
  std::string line(prefix);
  line.reserve(prefix.size() + message.size() * 3);
  for (size_t i = 0; i < message.size(); ++i) {
    if (i > 0) line += ' ';
    line += kHexDigits[message[i] >> 4];
    line += kHexDigits[message[i] & 0x0F];
  }
  line += '\n';
  return line;
}

MidiLogFile::~MidiLogFile() {
  if (fd_ >= 0) close(fd_);
}

MidiLogFile::MidiLogFile(MidiLogFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

// A log that cannot take a line ends the program as a MIDI device that fails does: the log is
// part of what the user asked the connection to do.
void MidiLogFile::WriteMessage(std::string_view prefix, std::span<const uint8_t> message) {
  int error = 0;
  if (!WriteLine(prefix, message, error)) {
    Fail(exit_status::kMidiFailed,
         "rx11: cannot write the MIDI log " + path_ + ": " + Reason(error));
  }
}

void MidiLogFile::TryWriteMessage(std::string_view prefix,
                                  std::span<const uint8_t> message) noexcept {
  int error = 0;
  try {
    WriteLine(prefix, message, error);
  } catch (...) {
  }
}

bool MidiLogFile::WriteLine(std::string_view prefix, std::span<const uint8_t> message, int& error) {
  const std::string line = MidiLogLine(prefix, message);
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Opened and written without blocking: a FIFO that nobody reads is refused at once instead of
// holding the program before it starts, and one whose reader stops reading fails a write
// instead of holding the program, deaf to keys and signals, for as long as the reader likes.
MidiLogFile OpenMidiLog(const std::string& path) {
  int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    Fail(exit_status::kCannotCreate,
         "rx11: cannot open MIDI log " + path + ": " + std::strerror(errno));
  }
  return MidiLogFile(path, fd);
}

LoggedConnection::LoggedConnection(std::unique_ptr<MidiConnection> inner, MidiLogFile log)
    : inner_(std::move(inner)),
      log_(std::move(log)),
      sent_([this](std::span<const uint8_t> message) {
        if (ending_) {
          log_.TryWriteMessage(kSentPrefix, message);
        } else {
          log_.WriteMessage(kSentPrefix, message);
        }
      }),
      received_([this](std::span<const uint8_t> message) {
        if (message.size() == 1 && message[0] == kMidiActiveSensing) return;
        if (ending_) {
          log_.TryWriteMessage(kReceivedPrefix, message);
        } else {
          log_.WriteMessage(kReceivedPrefix, message);
        }
      }) {}

LoggedConnection::~LoggedConnection() {
  ending_ = true;
  sent_.Flush();
  received_.Flush();
}

size_t LoggedConnection::Receive(uint8_t* buffer, size_t capacity) {
  const size_t n = inner_->Receive(buffer, capacity);
  for (size_t i = 0; i < n; ++i) received_.Feed(buffer[i]);
  return n;
}

void LoggedConnection::Send(uint8_t byte) {
  inner_->Send(byte);
  sent_.Feed(byte);
}

}  // namespace rx11
