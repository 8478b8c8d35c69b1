// .syx files as they come from anywhere, by their forms: binary or hex text, read whole. A file
// that is read is nothing but whole system-exclusive messages, none with a real-time or other
// status byte inside, and reads back to the same messages from either form the program writes;
// a refusal says why in words that can be shown; a dump taken from a file has the frame of a dump
// of its kind, and is said to be whole or damaged as its bytes are.

#include <cstdint>
#include <string>
#include <vector>

#include "commands/io/hex_text.h"
#include "commands/io/syx_reader.h"
#include "fuzz_support.h"
#include "rx11/frames.h"

namespace {

using rx11::SyxContents;
using rx11::message::Dump;

bool IsMessage(const std::vector<uint8_t>& m) {
  if (m.size() < 2 || m.front() != 0xF0 || m.back() != 0xF7) return false;
  for (size_t i = 1; i + 1 < m.size(); ++i) {
    if (m[i] & 0x80) return false;
  }
  return true;
}

std::vector<uint8_t> Binary(const SyxContents& contents) {
  std::vector<uint8_t> bytes;
  for (const std::vector<uint8_t>& m : contents.messages) {
    bytes.insert(bytes.end(), m.begin(), m.end());
  }
  return bytes;
}

std::vector<uint8_t> HexText(const SyxContents& contents) {
  std::string text;
  for (const std::vector<uint8_t>& m : contents.messages) text += rx11::HexLine(m);
  return std::vector<uint8_t>(text.begin(), text.end());
}

bool Showable(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return !text.empty();
}

void CheckDumps(const SyxContents& contents) {
  for (Dump kind : {Dump::kPatternSong, Dump::kParameter}) {
    const rx11::DumpFound found = rx11::FindDump(contents, kind);
    if (found.problem.empty()) {
      RX11_FUZZ_CHECK(rx11::message::IsFramedDump(found.dump, kind), rx11::fuzz::Hex(found.dump));
      RX11_FUZZ_CHECK(found.state == rx11::message::StateOfDump(found.dump, kind),
                      rx11::fuzz::Hex(found.dump));
    } else {
      RX11_FUZZ_CHECK(found.dump.empty(), found.problem);
      RX11_FUZZ_CHECK(Showable(found.problem), rx11::fuzz::Hex(found.problem));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SyxContents contents = rx11::ReadSyx(std::span<const uint8_t>(data, size));
  CheckDumps(contents);
  if (!contents.problem.empty()) {
    RX11_FUZZ_CHECK(Showable(contents.problem), rx11::fuzz::Hex(contents.problem));
    return 0;
  }
  RX11_FUZZ_CHECK(!contents.messages.empty(), "a file read whole holds no message");
  for (const std::vector<uint8_t>& m : contents.messages) {
    RX11_FUZZ_CHECK(IsMessage(m), rx11::fuzz::Hex(m));
  }
  for (const std::vector<uint8_t>& form : {Binary(contents), HexText(contents)}) {
    const SyxContents again = rx11::ReadSyx(form);
    RX11_FUZZ_CHECK(again.problem.empty(), again.problem);
    RX11_FUZZ_CHECK(again.messages == contents.messages, rx11::fuzz::Hex(form));
  }
  return 0;
}
