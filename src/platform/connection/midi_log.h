#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/connection/midi_connection.h"
#include "platform/connection/midi_framer.h"

namespace rx11 {

// A message as a line of the MIDI log: `prefix` ("> " sent, "< " received), then the bytes in
// upper-case hex separated by single blanks, then a line end (`> F0 43 10 03 7E 00 F7`).
inline constexpr std::string_view kSentPrefix = "> ";
inline constexpr std::string_view kReceivedPrefix = "< ";
std::string MidiLogLine(std::string_view prefix, std::span<const uint8_t> message);

// The file named by --midi-log, open for appending. Each line goes to the file with one write,
// so a line is either in the file whole or not at all, whatever happens to the program later.
class MidiLogFile {
 public:
  MidiLogFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~MidiLogFile();
  MidiLogFile(MidiLogFile&& other) noexcept;
  MidiLogFile& operator=(MidiLogFile&&) = delete;
  MidiLogFile(const MidiLogFile&) = delete;
  MidiLogFile& operator=(const MidiLogFile&) = delete;

  // `prefix` followed by the message in upper-case hex, bytes separated by single blanks, and a
  // line end. A failed write ends the program with exit_status::kMidiFailed; a write never
  // waits for a reader.
  void WriteMessage(std::string_view prefix, std::span<const uint8_t> message);
  // The same, for use where the program is already ending: a failed write is let go.
  void TryWriteMessage(std::string_view prefix, std::span<const uint8_t> message) noexcept;

 private:
  bool WriteLine(std::string_view prefix, std::span<const uint8_t> message, int& error);

  std::string path_;
  int fd_;
};

// Opens (creating it when missing, mode 0644) the log for appending. Failing that, the program
// ends with exit_status::kCannotCreate.
MidiLogFile OpenMidiLog(const std::string& path);

// A connection that logs every MIDI message crossing it: "> " for sent, "< " for received, one
// line per whole message, written when the message is complete. Received active sensing (FE) is
// left out of the log. What is incomplete when the connection is destroyed is logged as it
// stands.
class LoggedConnection final : public MidiConnection {
 public:
  LoggedConnection(std::unique_ptr<MidiConnection> inner, MidiLogFile log);
  ~LoggedConnection() override;
  LoggedConnection(const LoggedConnection&) = delete;
  LoggedConnection& operator=(const LoggedConnection&) = delete;

  const std::string& Name() const override { return inner_->Name(); }
  size_t Receive(uint8_t* buffer, size_t capacity) override;
  bool CanSend() override { return inner_->CanSend(); }
  void Send(uint8_t byte) override;
  int PollFd() const override { return inner_->PollFd(); }
  bool PollFdShowsRoom() const override { return inner_->PollFdShowsRoom(); }
  std::optional<Time> NextArrival() const override { return inner_->NextArrival(); }
  std::optional<Time> RoomAt() const override { return inner_->RoomAt(); }
  std::string InUse() const override { return inner_->InUse(); }
  Duration Lead() const override { return inner_->Lead(); }
  void NextDueAt(Time due) override { inner_->NextDueAt(due); }
  void Finish() override { inner_->Finish(); }

 private:
  std::unique_ptr<MidiConnection> inner_;
  MidiLogFile log_;
  bool ending_ = false;  // the destructor is flushing: log failures are let go
  MidiFramer sent_;
  MidiFramer received_;
};

}  // namespace rx11
