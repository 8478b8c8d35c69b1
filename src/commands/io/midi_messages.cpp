/*
 * Tells a binary file from hex text and cuts the bytes of either into whole MIDI messages in one
 * pass. ReadMidiFile chooses FromText or FromBinary, and both end in Framed, handing it a Places
 * that words positions as lines or as byte offsets. Between bytes, Framer keeps the message begun,
 * the data it still lacks and the running status. The first refusal fills `problem`, which also
 * stops the loop.
 */
#include "commands/io/midi_messages.h"

#include <functional>
#include <utility>

#include "commands/io/hex_text.h"
#include "commands/io/syx_reader.h"
#include "platform/connection/midi_status.h"
#include "rx11/frames.h"

namespace rx11 {
namespace {

// Where byte `i` of the bytes framed is, as a refusal says it after the file's name, and how a
// message's beginning is named where it is elsewhere (" on line 2", " at byte 0").
struct Places {
  std::function<std::string(size_t)> at;
  std::function<std::string(size_t, size_t)> begun;
};

// Cuts the bytes into messages; stops at the first place that is not a whole message.
class Framer {
 public:
  Framer(std::span<const uint8_t> bytes, const Places& places, MidiFileContents& contents)
      : bytes_(bytes), places_(places), contents_(contents) {}

  void Run() {
    for (size_t i = 0; i < bytes_.size() && contents_.problem.empty(); ++i) Take(i);
    // A message still pending here lacks its end, so 90 3C alone is refused, at the place where it
    // began.
    if (!contents_.problem.empty() || pending_.empty()) return;
    Refuse(start_, "the message begun with " + HexByte(pending_[0]) +
                       " is cut short by the end of the file");
  }

 private:
  bool InMessage() const { return !pending_.empty(); }

  void Take(size_t i) {
    const uint8_t b = bytes_[i];
    // Tested before the other status bytes, which have the same top bit: a timing byte F8 inside a
    // message must neither cut it short nor end the running status.
    if (b >= kMidiFirstRealTime) {
      if (!InMessage()) contents_.messages.push_back({b});
    } else if (b == message::kSysExEnd) {
      End(i);
    } else if (b & kMidiFirstStatus) {
      Begin(i, b);
    } else {
      Data(i, b);
    }
  }

  void Begin(size_t i, uint8_t status) {
    if (InMessage()) return CutShort(i);
    // Any system status clears the running status, so data bytes after it are refused. F0 passes 0
    // as its length because only F7 ends it.
    running_ = status < kMidiFirstSystem ? status : 0;
    Start(i, status, status == message::kSysExStart ? 0 : MidiDataLength(status));
  }

  void End(size_t i) {
    if (!InMessage()) return Refuse(i, "an F7 with no F0 before it");
    if (pending_[0] != message::kSysExStart) return CutShort(i);
    pending_.push_back(message::kSysExEnd);
    Emit();
  }

  void Data(size_t i, uint8_t b) {
    if (InMessage()) {
      pending_.push_back(b);
      // The F0 test comes first so that `wanted_`, 0 for system exclusive, is never decremented
      // below zero.
      if (pending_[0] != message::kSysExStart && --wanted_ == 0) Emit();
      return;
    }
    if (running_ == 0) {
      return Refuse(i, "a data byte " + HexByte(b) + " with no status byte before it");
    }
    // The byte at hand is already the first data byte, hence the 1 less. In 90 3C 40 3E 40 the
    // second message starts at 3E wanting one more and is kept as 3E 40; after C0 05, a byte 06
    // wants none and is complete at once.
    Start(i, b, MidiDataLength(running_) - 1);
  }

  void Start(size_t i, uint8_t first, size_t wanted) {
    start_ = i;
    pending_ = {first};
    wanted_ = wanted;
    if (first != message::kSysExStart && wanted_ == 0) Emit();
  }

  void Emit() {
    contents_.messages.push_back(std::move(pending_));
    // A moved-from vector has no promised content, and InMessage relies on this one being empty.
    pending_.clear();
  }

  void CutShort(size_t i) {
    Refuse(i, "the message begun with " + HexByte(pending_[0]) + places_.begun(start_, i) +
                  " is cut short by " + HexByte(bytes_[i]));
  }

  void Refuse(size_t i, std::string problem) {
    contents_.where = places_.at(i);
    contents_.problem = std::move(problem);
  }

  std::span<const uint8_t> bytes_;
  const Places& places_;
  MidiFileContents& contents_;
  std::vector<uint8_t> pending_;  // the message begun, with the byte it begins with
  size_t start_ = 0;              // where it began
  size_t wanted_ = 0;             // the data bytes it still lacks (not system exclusive)
  uint8_t running_ = 0;           // the running status; 0 when none
};

MidiFileContents Framed(std::span<const uint8_t> bytes, const Places& places) {
  MidiFileContents contents;
  Framer(bytes, places, contents).Run();
  return contents;
}

// ":3: ", line 3 of hex text.
std::string OnLine(size_t line) {
  std::string place(1, ':');
  place += std::to_string(line);
  place += ": ";
  return place;
}

MidiFileContents FromText(std::span<const uint8_t> file) {
  const HexLines hex = ParseHexLines(file);
  if (!hex.problem.empty()) return {{}, hex.line == 0 ? " " : OnLine(hex.line), hex.problem};
  const Places places{[&hex](size_t i) { return OnLine(hex.lines[i]); },
                      [&hex](size_t start, size_t i) {
                        if (hex.lines[start] == hex.lines[i]) return std::string();
                        return " on line " + std::to_string(hex.lines[start]);
                      }};
  return Framed(hex.bytes, places);
}

MidiFileContents FromBinary(std::span<const uint8_t> file) {
  const Places places{[](size_t i) { return " at byte " + std::to_string(i) + ": "; },
                      [](size_t start, size_t) { return " at byte " + std::to_string(start); }};
  // The whole file is tried first, since 0A and 0D are also valid data bytes: C0 05 0A stays two
  // messages, while 90 3C 40 0A fails and passes once trimmed. If trimming does not help, the
  // first refusal stands.
  MidiFileContents contents = Framed(file, places);
  if (contents.problem.empty()) return contents;
  size_t end = file.size();
  while (end > 0 && (file[end - 1] == '\n' || file[end - 1] == '\r')) --end;
  if (end == 0 || end == file.size()) return contents;
  MidiFileContents trimmed = Framed(file.first(end), places);
  return trimmed.problem.empty() ? trimmed : contents;
}

}  // namespace

MidiFileContents ReadMidiFile(std::span<const uint8_t> file) {
  // Must come first: front() on an empty span is undefined.
  if (file.empty()) return {{}, " ", "is empty"};
  if (IsStandardMidiFile(file)) {
    return {{}, " ", "is a Standard MIDI File (it begins MThd), not a file of MIDI messages"};
  }
  if (file.front() != message::kSysExStart && IsText(file)) return FromText(file);
  return FromBinary(file);
}

}  // namespace rx11
