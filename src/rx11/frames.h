#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rx11 {

// The messages the program sends to the RX11. Every byte is the low 8 bits of the value
// computed; `channel` is the 0-based system-exclusive channel (device number).
namespace message {

inline constexpr uint8_t kSongSelect = 0xF3;
inline constexpr uint8_t kTimingClock = 0xF8;
inline constexpr uint8_t kStart = 0xFA;
inline constexpr uint8_t kContinue = 0xFB;
inline constexpr uint8_t kStop = 0xFC;

inline constexpr uint8_t kSysExStart = 0xF0;
inline constexpr uint8_t kSysExEnd = 0xF7;
inline constexpr uint8_t kYamaha = 0x43;
inline constexpr uint8_t kParameterChangeBase = 0x10;  // plus the channel
inline constexpr uint8_t kDumpRequestBase = 0x20;      // plus the channel
inline constexpr uint8_t kParameterGroup = 0x03;
// Where a system-exclusive message holds its device byte: its kind in the high four bits, the
// channel in the low four.
inline constexpr size_t kDeviceByte = 2;

// Parameter numbers of a parameter change.
inline constexpr uint8_t kParamDrumChannel = 0x00;  // each of these plus the drum index
inline constexpr uint8_t kParamDrumNote = 0x10;
inline constexpr uint8_t kParamDrumLevel = 0x20;
inline constexpr uint8_t kParamDrumAccent = 0x30;
inline constexpr uint8_t kParamDrumPan = 0x40;
inline constexpr uint8_t kParamTotalVolume = 0x73;
inline constexpr uint8_t kParamInstrument = 0x74;  // plus the instrument group index
inline constexpr uint8_t kParamSysExAvailable = 0x7D;
inline constexpr uint8_t kParamBreak = 0x7E;
inline constexpr uint8_t kParamMetronome = 0x7F;

// The two bulk dumps of the RX11.
enum class Dump { kPatternSong, kParameter };
inline constexpr size_t kPatternSongDumpSize = 8210;
inline constexpr size_t kParameterDumpSize = 196;
size_t DumpSize(Dump kind);
// Where a dump and its request carry the kind's format byte: 7E pattern/song, 0B parameters.
inline constexpr size_t kFormatByte = 3;
uint8_t FormatByte(Dump kind);

// Whether `bytes` has the frame of a dump of `kind`: the kind's size, F0 43, a device byte
// 00-0F, the kind's format byte, F7 last, and every byte between below 80h. Nothing that fails
// this is ever sent to the instrument: stray status bytes would be played as notes, and a
// capture cut short holds FF (System Reset) bytes. Its count bytes and checksum may be wrong.
bool IsFramedDump(std::span<const uint8_t> bytes, Dump kind);

// What a dump's bytes are. kWhole: IsFramedDump, the kind's count bytes (40 0A, 01 3C) and a
// checksum that matches; kDamaged: the frame and length of IsFramedDump, but the count bytes or
// the checksum wrong, so that a byte changed on the way (sending it is still safe: every byte
// between F0 and F7 is data); kNotWhole: anything else.
enum class DumpState { kWhole, kDamaged, kNotWhole };
DumpState StateOfDump(std::span<const uint8_t> bytes, Dump kind);
// StateOfDump is kWhole: the only dump the program takes or sends without asking.
bool IsWholeDump(std::span<const uint8_t> bytes, Dump kind);

// Where a dump keeps its count of data bytes (two 7-bit bytes, high first), and the count.
inline constexpr size_t kCountHighByte = 4;
inline constexpr size_t kCountLowByte = 5;
inline constexpr size_t kDumpDataStart = 6;
size_t DumpDataCount(Dump kind);
// The checksum that makes the low seven bits of the sum of `data` (the bytes after the count
// bytes, up to the checksum) and the checksum zero: the usual Yamaha rule.
uint8_t DumpChecksum(std::span<const uint8_t> data);
// The checksum a dump's data need (its second-last byte is the one it carries). Only for bytes
// of the kind's size.
uint8_t NeededChecksum(std::span<const uint8_t> dump);
// Whether a dump carries the kind's count. Only for bytes of the kind's size.
bool HasDumpCount(std::span<const uint8_t> dump, Dump kind);

using ParameterChangeFrame = std::array<uint8_t, 7>;
using DumpRequestFrame = std::array<uint8_t, 5>;
using SongSelectFrame = std::array<uint8_t, 2>;

// F0 43 1n 03 p v F7
ParameterChangeFrame ParameterChange(uint8_t channel, uint8_t parameter, uint8_t value);
// The parameter change with parameter 7E, value 00: F0 43 1n 03 7E 00 F7
ParameterChangeFrame SysExBreak(uint8_t channel);
// F3 s, s the song 0-9
SongSelectFrame SongSelect(uint8_t song);
// F0 43 2n 7E F7 (pattern/song) or F0 43 2n 0B F7 (parameter)
DumpRequestFrame DumpRequest(uint8_t channel, Dump kind);
// The device byte of a stored dump readdressed to `channel`: its low four bits become the
// channel, its high four stay.
uint8_t ReaddressedDeviceByte(uint8_t stored, uint8_t channel);

}  // namespace message

}  // namespace rx11
