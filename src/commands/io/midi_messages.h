#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rx11 {

// The messages of a file that `send` sends: whole MIDI messages one after the other, as binary
// bytes or as hex text (hex_text.h, lines of the MIDI log among it), told apart as the .syx
// reader tells them:
// - system exclusive, F0 to F7;
// - channel messages with their data bytes, and running status: data bytes after a channel
//   message are another of its status, kept as they stand (the data alone, as they cross the
//   wire and as the MIDI log writes them); system exclusive and system common end it;
// - system common: F1 and F3 take one data byte, F2 two, F4, F5 and F6 none;
// - real-time bytes (F8-FF) between messages, a message each; inside a message they are left
//   out of it, as a capture from MIDI leaves them out.
// Line ends after the last message of a binary file (a file put together as text) are let be
// where, read as bytes, they would not make the file whole messages; where they would (data
// bytes under running status), they are what the bytes say.
// `where` and `problem` are what a refusal says after the file's name: where the file is not
// that (":3: " on line 3 of hex text, " at byte 5: " in a binary file, counted from 0, " " for
// the whole file) and what was found ("a data byte 24 with no status byte before it", "is
// empty"); `problem` is empty when the file is whole messages, at least one.
struct MidiFileContents {
  std::vector<std::vector<uint8_t>> messages;
  std::string where;
  std::string problem;
};
MidiFileContents ReadMidiFile(std::span<const uint8_t> file);

}  // namespace rx11
