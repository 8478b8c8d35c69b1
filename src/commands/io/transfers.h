#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "commands/io/progress.h"
#include "platform/clock.h"
#include "platform/mpu401/waiter.h"
#include "platform/pc/pc.h"
#include "rx11/frames.h"

namespace rx11 {

// The transfers of the commands, through the same MPU-401 routines as the menus. Where the
// menus wait for the instrument without limit, these give up after `timeout`: no byte by then
// is exit_status::kMidiUnavailable (no reply); a reply that pauses longer, or that has not the
// frame of a dump of its kind (message::IsFramedDump), is exit_status::kDataError. Every message
// names the device.

// Resets the interface, asks the RX11 on `channel` for its dump of `kind` and returns it, whole
// or damaged: whether a damaged one is taken is the caller's to say (dump_checksum.h).
std::vector<uint8_t> CaptureDump(Pc& pc, message::Dump kind, uint8_t channel, Duration timeout,
                                 Progress& progress);

// The bytes of a reply from `begun` on into `dump`, each within `timeout` of the one before
// (the first of the call's start); returns how many `dump` holds when it ends, dump.size()
// unless the reply paused longer. The progress line is ended either way.
size_t ReceiveReply(Pc& pc, std::span<uint8_t> dump, size_t begun, Duration timeout,
                    Progress& progress);

// The rest of a reply of `kind` whose first `begun` bytes are already in `dump` (the kind's
// size), each byte within `timeout` of the one before, then the checks every capture makes.
// `channel` is the one asked, for the message when no byte came.
void FinishCapture(Pc& pc, std::span<uint8_t> dump, size_t begun, message::Dump kind,
                   uint8_t channel, Duration timeout, Progress& progress);

// Sends `bytes`, one message, as they are, at the pace the interface takes them. Whatever ends
// the program while they go (a signal, the device failing) first ends a system-exclusive
// message they began with its F7 (EndCutMessage, with the interface's `waiter`).
void SendDump(Pc& pc, Waiter& waiter, std::span<const uint8_t> bytes, Progress& progress);

// Asks the RX11 for the dump `sent` was and compares every byte but the device byte; a
// difference is exit_status::kDataError naming the first byte that differs, and so is a reply
// that is damaged, which no byte names when `sent` was damaged the same way.
void VerifyDump(Pc& pc, std::span<const uint8_t> sent, message::Dump kind, uint8_t channel,
                Duration timeout, Progress& progress);

}  // namespace rx11
