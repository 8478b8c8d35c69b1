#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/connection/midi_connection.h"

namespace rx11 {

// The built-in simulated instrument behind `--midi sim`: answers both dump requests with a dump
// of its memory, takes dumps sent to it as its new memory, and accepts everything else. Replies
// leave at the MIDI wire rate on `clock`, or at once when `fast`. With `channel` (0-based) it
// hears requests and dumps on that system-exclusive channel only, as an instrument set to it
// does; without, on every channel. It is named `name`.
std::unique_ptr<MidiConnection> MakeSimulatedRx11(const Clock& clock, bool fast,
                                                  std::optional<uint8_t> channel = std::nullopt,
                                                  std::string name = "sim");

// Whether `device` names the simulated instrument: `sim`, or `sim:C` with anything after the
// colon.
bool IsSimulatedDevice(const std::string& device);

// The simulated instrument `device` names: `sim` answers on every channel, `sim:C` on channel C
// (1-16, decimal) only; any other C is refused as a device that cannot be opened.
std::unique_ptr<MidiConnection> OpenSimulatedRx11(const std::string& device, const Clock& clock,
                                                  bool fast);

}  // namespace rx11
