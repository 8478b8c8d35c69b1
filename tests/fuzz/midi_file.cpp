// The files send reads, any whole MIDI messages, binary or hex text or the MIDI log's lines, by
// what they must be rather than by the reader's walk. A file that is read is made of messages of
// the MIDI shapes alone, which laid end to end, with the real-time bytes the reader left out put
// back, are the file (less line ends after it); it reads back to the same messages as binary,
// as the dry run's log lines, and with received (`<`) lines among them. A refusal names a place
// that is wrong as its words say, and what stands before that place reads whole.
//
// The input: a byte whose low bit picks the file. Set: the rest of the input is the file.
// Clear: messages of every shape built from the next bytes (running status among them), with
// bytes then patched in, so that half the runs look at files that are nearly right.

#include <cstddef>
#include <cstdint>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "commands/io/hex_text.h"
#include "commands/io/midi_messages.h"
#include "fuzz_support.h"
#include "platform/connection/midi_log.h"

namespace {

using rx11::MidiFileContents;
using rx11::ReadMidiFile;
using rx11::fuzz::Hex;
using Bytes = std::vector<uint8_t>;

bool IsStatus(uint8_t b) {
  return b >= 0x80;
}
bool IsRealTime(uint8_t b) {
  return b >= 0xF8;
}

// Data bytes after a status byte, from the MIDI tables.
size_t Wanted(uint8_t status) {
  if (status < 0xF0) return (status >= 0xC0 && status < 0xE0) ? 1 : 2;
  if (status == 0xF2) return 2;
  return status == 0xF1 || status == 0xF3 ? 1 : 0;
}

bool AllData(const Bytes& m, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (IsStatus(m[i])) return false;
  }
  return true;
}

// Each message has a shape MIDI gives it; a message of data alone follows the channel status
// that is running, which only a channel message sets and only system exclusive and system
// common end.
void CheckShapes(const std::vector<Bytes>& messages) {
  uint8_t running = 0;
  for (const Bytes& m : messages) {
    RX11_FUZZ_CHECK(!m.empty(), "an empty message");
    const uint8_t first = m[0];
    if (IsRealTime(first)) {
      RX11_FUZZ_CHECK(m.size() == 1, "real-time " + Hex(m));
    } else if (first == 0xF0) {
      RX11_FUZZ_CHECK(m.size() >= 2 && m.back() == 0xF7 && AllData(m, 1, m.size() - 1),
                      "system exclusive " + Hex(m));
      running = 0;
    } else if (IsStatus(first)) {
      RX11_FUZZ_CHECK(first != 0xF7 && m.size() == 1 + Wanted(first) && AllData(m, 1, m.size()),
                      "a message " + Hex(m));
      running = first < 0xF0 ? first : 0;
    } else {
      RX11_FUZZ_CHECK(running != 0 && m.size() == Wanted(running) && AllData(m, 0, m.size()),
                      "running status " + Hex(m) + " after " + Hex(Bytes{running}));
    }
  }
}

// The messages with what was left out put back are the file: every byte of it, in order, each
// left out one a real-time byte within a message, and past the messages only line ends.
void CheckMessagesAreTheFile(std::span<const uint8_t> file, const std::vector<Bytes>& messages) {
  size_t at = 0;
  for (const Bytes& m : messages) {
    for (size_t k = 0; k < m.size(); ++k) {
      while (at < file.size() && file[at] != m[k]) {
        RX11_FUZZ_CHECK(k > 0 && IsRealTime(file[at]),
                        "byte " + std::to_string(at) + " left out of " + Hex(m));
        ++at;
      }
      RX11_FUZZ_CHECK(at < file.size(), "a message the file does not hold: " + Hex(m));
      ++at;
    }
  }
  for (; at < file.size(); ++at) {
    RX11_FUZZ_CHECK(file[at] == '\n' || file[at] == '\r', "byte " + std::to_string(at) +
                                                              " after the messages");
  }
}

std::vector<uint8_t> AsBytes(const std::string& text) {
  return {text.begin(), text.end()};
}

void CheckReadsBack(const std::vector<Bytes>& messages) {
  Bytes binary;
  std::string log, mixed;
  for (const Bytes& m : messages) {
    binary.insert(binary.end(), m.begin(), m.end());
    log += rx11::MidiLogLine(rx11::kSentPrefix, m);
    mixed += rx11::MidiLogLine(rx11::kReceivedPrefix, m) + rx11::MidiLogLine(rx11::kSentPrefix, m);
  }
  for (const Bytes& form : {binary, AsBytes(log), AsBytes(mixed)}) {
    const MidiFileContents again = ReadMidiFile(form);
    RX11_FUZZ_CHECK(again.problem.empty(), again.where + again.problem + " in " + Hex(form));
    RX11_FUZZ_CHECK(again.messages == messages, "another reading of " + Hex(form));
  }
}

// The last status byte before `place` that is not real-time; 0 when there is none.
uint8_t StatusBefore(std::span<const uint8_t> file, size_t place) {
  for (size_t i = place; i-- > 0;) {
    if (IsStatus(file[i]) && !IsRealTime(file[i])) return file[i];
  }
  return 0;
}

size_t Number(const std::string& text) {
  return static_cast<size_t>(std::stoull(text));
}

// A binary file's refusal: the byte it names is there and is what the words say, and the file
// before the place it blames reads whole.
void CheckRefusal(std::span<const uint8_t> file, const MidiFileContents& got) {
  static const std::regex kAt(" at byte ([0-9]+): (.*)");
  static const std::regex kNoStatus("a data byte ([0-9A-F]{2}) with no status byte before it");
  static const std::regex kCut("the message begun with ([0-9A-F]{2}) at byte ([0-9]+) is cut "
                               "short by ([0-9A-F]{2})");
  static const std::regex kEnd("the message begun with ([0-9A-F]{2}) is cut short by the end of "
                               "the file");
  const std::string said = got.where + got.problem;
  if (said == " is empty") {
    RX11_FUZZ_CHECK(file.empty(), said);
    return;
  }
  if (got.where == " ") {
    RX11_FUZZ_CHECK(file.size() >= 4 && file[0] == 'M' && file[1] == 'T', said);
    return;
  }
  std::smatch at, m;
  RX11_FUZZ_CHECK(std::regex_match(said, at, kAt), "a refusal of no place: " + said);
  const size_t place = Number(at[1].str());
  RX11_FUZZ_CHECK(place < file.size(), said);
  const std::string what = at[2].str();
  size_t whole_before = place;
  if (std::regex_match(what, m, kNoStatus)) {
    RX11_FUZZ_CHECK(!IsStatus(file[place]) && m[1].str() == Hex(file.subspan(place, 1)), said);
    // No channel status runs there: none came before, or system exclusive or common ended it.
    RX11_FUZZ_CHECK(StatusBefore(file, place) == 0 || StatusBefore(file, place) >= 0xF0, said);
  } else if (what == "an F7 with no F0 before it") {
    RX11_FUZZ_CHECK(file[place] == 0xF7, said);
  } else if (std::regex_match(what, m, kCut)) {
    whole_before = Number(m[2].str());
    RX11_FUZZ_CHECK(whole_before < place && IsStatus(file[place]) && !IsRealTime(file[place]) &&
                        m[3].str() == Hex(file.subspan(place, 1)) &&
                        m[1].str() == Hex(file.subspan(whole_before, 1)),
                    said);
  } else if (std::regex_match(what, m, kEnd)) {
    RX11_FUZZ_CHECK(m[1].str() == Hex(file.subspan(place, 1)), said);
  } else {
    RX11_FUZZ_CHECK(false, "words of no refusal: " + said);
  }
  if (whole_before == 0) return;
  const MidiFileContents before = ReadMidiFile(file.first(whole_before));
  RX11_FUZZ_CHECK(before.problem.empty(), said + ", and before it " + before.where + before.problem);
}

// Messages of every shape, chosen by the input, then bytes patched in.
Bytes Built(rx11::fuzz::Input& in) {
  Bytes file;
  const size_t count = in.Byte() % 12;
  uint8_t running = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint8_t pick = in.Byte();
    const uint8_t data = in.Byte() & 0x7F;
    switch (pick % 6) {
      case 0:
        file.push_back(static_cast<uint8_t>(0xF8 + pick / 6 % 8));
        break;
      case 1: {
        file.push_back(0xF0);
        const size_t size = in.Byte() % 8;
        for (size_t i = 0; i < size; ++i) file.push_back(static_cast<uint8_t>((data + i) & 0x7F));
        if (pick & 0x80) file.push_back(0xF8);
        file.push_back(0xF7);
        running = 0;
        break;
      }
      case 2:
      case 3: {
        running = static_cast<uint8_t>(0x80 | (pick & 0x70) | (data & 0x0F));
        file.push_back(running);
        for (size_t i = 0; i < Wanted(running); ++i) file.push_back(data);
        break;
      }
      case 4:
        if (running == 0) break;
        for (size_t i = 0; i < Wanted(running); ++i) file.push_back(data);
        break;
      default: {
        const uint8_t common = static_cast<uint8_t>(0xF1 + pick / 6 % 6);
        file.push_back(common);
        for (size_t i = 0; i < Wanted(common); ++i) file.push_back(data);
        running = 0;
      }
    }
  }
  const size_t patches = in.Byte() % 4;
  for (size_t k = 0; k < patches && !file.empty(); ++k) {
    const size_t at = in.Word() % file.size();
    file[at] = in.Byte();
  }
  if (in.Byte() & 1) file.push_back('\n');
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rx11::fuzz::Input in(data, size);
  Bytes file;
  if (in.Byte() & 1) {
    const std::span<const uint8_t> rest = in.Rest();
    file.assign(rest.begin(), rest.end());
  } else {
    file = Built(in);
  }
  const MidiFileContents got = ReadMidiFile(file);
  // The reader's own test of the form: what is text is its words, not its bytes.
  const bool binary = file.empty() || file[0] == 0xF0 || !rx11::IsText(file);
  if (!got.problem.empty()) {
    if (binary) CheckRefusal(file, got);
    return 0;
  }
  RX11_FUZZ_CHECK(!got.messages.empty(), "a file read whole with no message");
  CheckShapes(got.messages);
  if (binary) CheckMessagesAreTheFile(file, got.messages);
  CheckReadsBack(got.messages);
  return 0;
}
