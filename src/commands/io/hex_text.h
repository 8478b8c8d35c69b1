#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rx11 {

// The text form of system-exclusive files that other tools read and write (a librarian's
// "plain text", amidi's -S, a hex dump): bytes as pairs of hex digits in either case, the pairs
// separated by blanks, tabs and line ends or written one after the other.

// Whether `file` is text rather than binary bytes: made only of printable ASCII, blanks, tabs
// and line ends (after a UTF-8 byte order mark, which an editor may put first). A binary
// system-exclusive file never is: its first byte is F0.
bool IsText(std::span<const uint8_t> file);

// The bytes that the hex text `text` spells. `problem` says, in words that follow the file's
// name, where it is not hex bytes, from the first pair that is none ("holds 'x' at line 2,
// column 9, which is not hex bytes" for a word F0x at column 7); it is empty when every word
// of it is.
struct HexBytes {
  std::vector<uint8_t> bytes;
  std::string problem;
};
HexBytes ParseHexText(std::span<const uint8_t> text);

// The bytes of hex text that may also hold lines of the MIDI log, each byte with the number of
// the line it is on (from 1): a line that begins, after blanks, with `>` (what was sent) holds
// the bytes after it, one that begins with `<` (what was received) is passed over, any other
// holds its own. A CR before a line end counts as a blank. `problem` says, after `line`, where
// the first pair that is no byte is ("'x' at column 9 is not hex bytes" for a word F0x at
// column 7); with `line` 0 it is the whole text's ("holds only blanks and line ends").
struct HexLines {
  std::vector<uint8_t> bytes;
  std::vector<size_t> lines;  // lines[i]: the line bytes[i] is on
  std::string problem;
  size_t line = 0;
};
HexLines ParseHexLines(std::span<const uint8_t> text);

// A word that is not hex bytes as a message quotes it: printable, and cut after 16 characters.
std::string ShownWord(std::span<const uint8_t> word);

// One message as a line of hex text: upper-case pairs separated by single blanks, then a line
// end ("F0 43 10 03 7E 00 F7\n").
std::string HexLine(std::span<const uint8_t> message);

}  // namespace rx11
