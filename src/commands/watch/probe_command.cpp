#include "commands/watch/probe_command.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "commands/io/dump_start.h"
#include "commands/io/syx_reader.h"
#include "commands/io/transfers.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/program_exit.h"
#include "rx11/frames.h"
#include "rx11/messages.h"

namespace rx11 {
namespace {

using message::Dump;

constexpr size_t kChannels = 16;
constexpr uint8_t kChannelBits = 0x0F;

// When the request on each channel had left the program; empty for a channel not yet asked.
using Asked = std::array<std::optional<Time>, kChannels>;

// A reply that has begun: the channel its device byte names, and when its F0 came.
struct Answer {
  uint8_t channel = 0;
  Time began{};
};

// --channel first, then the others from 1 up.
std::vector<uint8_t> ChannelsInOrder(uint8_t first) {
  std::vector<uint8_t> order{first};
  for (uint8_t c = 0; c < kChannels; ++c) {
    if (c != first) order.push_back(c);
  }
  return order;
}

// The first parameter dump that begins by `until` and names a channel already asked. The device
// byte, not the request last sent, says whose reply it is, so that a slow reply that begins
// while the next channel is asked is still put down to its own; a dump on a channel not yet
// asked is not a reply (the RX11's panel sends one by itself) and is passed over with every
// other message.
std::optional<Answer> AwaitAnswer(Pc& pc, DumpStart& start, const Asked& asked, Time until,
                                  Time& f0_at) {
  for (;;) {
    const int16_t byte = MpuReceiveBy(pc, until);
    if (byte == kMpuNothingYet) return std::nullopt;
    if (byte < 0) continue;
    if (byte == message::kSysExStart) f0_at = pc.clock.Now();
    if (start.Feed(static_cast<uint8_t>(byte)) != Dump::kParameter) continue;
    const uint8_t channel = start.bytes()[message::kDeviceByte] & kChannelBits;
    if (asked[channel]) return Answer{channel, f0_at};
  }
}

// "system-exclusive channel 5"
std::string ChannelName(uint8_t channel) {
  return "system-exclusive channel " + std::to_string(channel + 1);
}

long Milliseconds(Duration d) {
  return static_cast<long>(std::chrono::round<std::chrono::milliseconds>(d).count());
}

// The rest of the reply, taken as a capture takes it; one that is not a whole dump is
// exit_status::kDataError, naming the channel it came on all the same.
std::string Described(Pc& pc, DumpStart& start, const Answer& answer, Time asked_at,
                      const Invocation& inv) {
  std::vector<uint8_t> dump(message::DumpSize(Dump::kParameter));
  std::copy(start.bytes().begin(), start.bytes().end(), dump.begin());
  NoProgress quiet;
  const size_t got = ReceiveReply(pc, dump, DumpStart::kLength, inv.timeout, quiet);
  const std::string answers = "rx11: the RX11 answers on " + ChannelName(answer.channel);
  if (got < dump.size()) {
    Fail(exit_status::kDataError, answers + ", but its reply stopped after " + std::to_string(got) +
                                      " of " + std::to_string(dump.size()) + " bytes");
  }
  const message::DumpState state = message::StateOfDump(dump, Dump::kParameter);
  if (state == message::DumpState::kNotWhole) {
    Fail(exit_status::kDataError,
         answers + ", but its reply is not a whole " + DumpName(Dump::kParameter));
  }
  return answers + ": a " + DumpName(Dump::kParameter) + " of " + std::to_string(dump.size()) +
         " bytes " + std::to_string(Milliseconds(answer.began - asked_at)) +
         " ms after the request" + (state == message::DumpState::kDamaged ? ", damaged" : "");
}

}  // namespace

int RunProbe(const Invocation& inv, CommandPlace& place) {
  Pc& pc = place.midi();
  MpuReset(pc);
  Asked asked{};
  DumpStart start;
  Time f0_at{};
  for (uint8_t channel : ChannelsInOrder(inv.channel)) {
    SendBytes(pc, message::DumpRequest(channel, Dump::kParameter));
    asked[channel] = pc.clock.Now();
    const std::optional<Answer> answer =
        AwaitAnswer(pc, start, asked, *asked[channel] + inv.timeout, f0_at);
    if (!answer) continue;
    const std::string said = Described(pc, start, *answer, *asked[answer->channel], inv);
    if (!inv.quiet) place.err << said << "\n";
    return exit_status::kOk;
  }
  Fail(exit_status::kMidiUnavailable,
       "rx11: no reply on any of the 16 channels: check both MIDI cables and that the RX11's "
       "system exclusive is available");
}

}  // namespace rx11
