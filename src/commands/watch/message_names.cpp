/*
 * Turns a message cut out by MessageReader into the words and bytes of one monitor line.
 * MessageName sorts by status and hands exclusive, cut, channel and system messages to a helper
 * each; notes are also looked up in the drum places. MessageBytes gives the bytes as the log
 * writes them, shortened for long exclusive messages, and MonitorLine joins time, bytes and name.
 * Nothing is kept between calls.
 */
#include "commands/watch/message_names.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>

#include "commands/io/dump_start.h"
#include "commands/io/syx_reader.h"
#include "platform/connection/midi_log.h"
#include "platform/connection/midi_status.h"

namespace rx11 {
namespace {

constexpr size_t kDumpBytesShown = 6;

std::string Channel(uint8_t status) {
  return "channel " + std::to_string((status & 0x0F) + 1);
}

// The data byte `i` of a channel message, whether or not its status crossed the wire.
uint8_t Data(const ArrivedMessage& m, size_t i) {
  // Under running status the first byte is data already: 24 64 starts at 0, 99 24 64 at 1. The
  // message must have its data, as the index is not checked.
  const size_t first = m.bytes.empty() || m.bytes[0] < kMidiFirstStatus ? 0 : 1;
  return m.bytes[first + i];
}

// The low seven bits come first: data bytes 00 40 give 64 * 128 = 8192, the centre of a pitch
// bend.
unsigned FourteenBits(const ArrivedMessage& m) {
  return Data(m, 0) | (Data(m, 1) << 7);
}

std::string Number(unsigned value) {
  return std::to_string(value);
}

// The kind of dump a system-exclusive message begins as, told as a capture tells it.
std::optional<message::Dump> DumpKindOf(const ArrivedMessage& m) {
  DumpStart start;
  std::optional<message::Dump> kind;
  for (size_t i = 0; i < std::min(m.bytes.size(), DumpStart::kLength); ++i) {
    kind = start.Feed(m.bytes[i]);
  }
  return kind;
}

std::string Bytes(size_t length) {
  std::string text = "(";
  text += std::to_string(length);
  text += length == 1 ? " byte)" : " bytes)";
  return text;
}

std::string SysExName(const ArrivedMessage& m) {
  const std::optional<message::Dump> kind = DumpKindOf(m);
  if (!kind) return "system exclusive " + Bytes(m.length) + (m.cut ? ", not whole" : "");
  std::string name = DumpName(*kind) + " " + Bytes(m.length);
  // More bytes counted than kept means the message outgrew what the reader keeps, one byte more
  // than a pattern/song dump, so it is told as not whole without asking StateOfDump.
  const message::DumpState state = m.cut || m.length != m.bytes.size()
                                       ? message::DumpState::kNotWhole
                                       : message::StateOfDump(m.bytes, *kind);
  if (state == message::DumpState::kDamaged) name += ", damaged";
  if (state == message::DumpState::kNotWhole) name += ", not whole";
  return name;
}

// Formats a channel message's words: each kind's whole text is one format, so that the words
// stand in the program as they are read.
std::string Printed(const char* format, unsigned a, unsigned b, unsigned c = 0) {
  // A format with two numbers ignores `c`. The longest text here, a control change, takes 50
  // characters, and snprintf would cut a longer one rather than overrun.
  char text[96];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

std::string NoteName(const char* format, const ArrivedMessage& m, const DrumPlaces& drums) {
  const uint8_t note = Data(m, 0);
  std::string name = Printed(format, (m.status & 0x0F) + 1u, note, Data(m, 1));
  // The words count channels from 1 but the places from 0: status 99 prints channel 10 and looks
  // up 9.
  const std::string drum = DrumAt(drums, m.status & 0x0F, note);
  if (!drum.empty()) name += " " + drum;
  return name;
}

std::string ChannelName(const ArrivedMessage& m, const DrumPlaces& drums) {
  const unsigned channel = (m.status & 0x0F) + 1u;
  switch (m.status & 0xF0) {
    case 0x80:
      return NoteName("note off channel %u note %u velocity %u", m, drums);
    case 0x90:
      return NoteName(Data(m, 1) == 0 ? "note off channel %u note %u velocity %u"
                                      : "note on channel %u note %u velocity %u",
                      m, drums);
    case 0xA0:
      return Printed("key pressure channel %u note %u pressure %u", channel, Data(m, 0),
                     Data(m, 1));
    case 0xB0:
      return Printed("control change channel %u controller %u value %u", channel, Data(m, 0),
                     Data(m, 1));
    case 0xC0:
      return Printed("program change channel %u program %u", channel, Data(m, 0));
    case 0xD0:
      return Printed("channel pressure channel %u pressure %u", channel, Data(m, 0));
    // Only E0 to EF is left, as MessageName sends F0 and above elsewhere.
    default:
      return Printed("pitch bend channel %u value %u", channel, FourteenBits(m));
  }
}

std::string SystemName(const ArrivedMessage& m) {
  switch (m.status) {
    case 0xF1:
      return "time code quarter frame " + Number(Data(m, 0));
    case 0xF2:
      return "song position " + Number(FourteenBits(m));
    case 0xF3:
      return "song select " + Number(Data(m, 0));
    case 0xF6:
      return "tune request";
    // An F7 that ends an open exclusive message is taken into it by the reader, so this one had
    // none open.
    case message::kSysExEnd:
      return "end of exclusive without a start";
    case message::kTimingClock:
      return "clock";
    case message::kStart:
      return "start";
    case message::kContinue:
      return "continue";
    case message::kStop:
      return "stop";
    case kMidiActiveSensing:
      return "active sensing";
    case 0xFF:
      return "system reset";
    default:
      return "undefined status " + HexByte(m.status);
  }
}

// A message cut before its data came: what its status says, and that it is not whole.
std::string CutName(const ArrivedMessage& m) {
  if (m.status < message::kSysExStart)
    return "channel message " + Channel(m.status) + ", not whole";
  return "system common " + HexByte(m.status) + ", not whole";
}

}  // namespace

std::string MessageName(const ArrivedMessage& m, const DrumPlaces& drums) {
  if (m.status == 0) return "data byte without a status";
  if (m.status == message::kSysExStart) return SysExName(m);
  // This comes before the channel and system names, which read data bytes a cut message may lack;
  // SysExName is called earlier because it tells of a cut itself.
  if (m.cut) return CutName(m);
  if (m.status < message::kSysExStart) return ChannelName(m, drums);
  return SystemName(m);
}

std::string MessageBytes(const ArrivedMessage& m) {
  std::span<const uint8_t> shown(m.bytes);
  const bool sysex = m.status == message::kSysExStart;
  // A 12-byte message that is no dump is shown in full; one of 17 bytes, or a dump of more than
  // six, is shortened.
  const bool cut_short =
      sysex && m.length > kDumpBytesShown && (DumpKindOf(m) || m.length > kShownSysExBytes);
  if (cut_short) shown = shown.first(kDumpBytesShown);
  std::string text = MidiLogLine(kReceivedPrefix, shown);
  // Drops the line end of the log's line, so that the name can follow the bytes on the same line.
  text.pop_back();
  if (cut_short) text += " ...";
  return text;
}

std::string MonitorLine(Duration since_start, const std::string& bytes, const std::string& name) {
  // Fractions of a millisecond are cut, not rounded: 12345.9 ms gives 12.345, and the padding
  // writes 5 ms as 0.005.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  std::string line = seconds;
  if (!bytes.empty()) line += " " + bytes;
  line += "  " + name + "\n";
  return line;
}

}  // namespace rx11
