#pragma once

#include <string>

#include "commands/watch/drum_places.h"
#include "commands/watch/message_reader.h"
#include "platform/clock.h"

namespace rx11 {

// What a message is, in the monitor's words: "note on channel 10 note 36 velocity 100" (and the
// drum's name where a placed drum plays it: "... velocity 100 BD1"), "control change channel 1
// controller 7 value 100", "start", "song select 3", "song position 16", "pattern/song dump
// (8210 bytes)" with ", damaged" or ", not whole" where it is, "system exclusive (12 bytes)".
// A note on with velocity 0 is a note off, as MIDI counts it. Timing clocks and active sensing
// are not named here: the monitor shows clocks as a tempo and active sensing not at all.
std::string MessageName(const ArrivedMessage& message, const DrumPlaces& drums);

// The bytes as the MIDI log writes a received message ("< 99 24 64"); a dump, or any system
// exclusive message longer than kShownSysExBytes, as its first six bytes and "...".
inline constexpr size_t kShownSysExBytes = 16;
std::string MessageBytes(const ArrivedMessage& message);

// One line of the monitor: the seconds since it began with three decimals, the bytes (none for
// a line of its own, such as "clock stopped"), two blanks, what it is, and a line end.
std::string MonitorLine(Duration since_start, const std::string& bytes, const std::string& name);

}  // namespace rx11
