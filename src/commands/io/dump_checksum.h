#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "rx11/frames.h"

namespace rx11 {

// What is wrong with a damaged dump (message::DumpState::kDamaged), in words that follow
// "rx11: ": "the pattern/song dump is damaged: its checksum is 12, its data need 5C", or, where
// the count bytes are not the kind's, "... is damaged: its count bytes are 40 0B, not 40 0A".
std::string DamageOf(std::span<const uint8_t> dump, message::Dump kind);
// What follows the colon there: "its checksum is 12, its data need 5C".
std::string DamageIn(std::span<const uint8_t> dump, message::Dump kind);

// A command takes or sends a dump only when it is whole. A damaged one is refused with
// exit_status::kDataError and DamageOf's line, before anything is written or sent; with
// `ignore_checksum` that line goes to `err` as a warning and the dump is let through.
void TakeDamaged(std::span<const uint8_t> dump, message::Dump kind, bool ignore_checksum,
                 std::ostream& err);
// TakeDamaged where `dump` is damaged. Bytes that are no dump of `kind` at all are the caller's
// to refuse: they pass here.
void CheckChecksum(std::span<const uint8_t> dump, message::Dump kind, bool ignore_checksum,
                   std::ostream& err);
// CheckChecksum for each message that has the frame of a dump of either kind.
void CheckChecksums(std::span<const std::vector<uint8_t>> messages, bool ignore_checksum,
                    std::ostream& err);

}  // namespace rx11
