/*
 * Moves RX11 dumps over the interface a byte at a time and ends the program through Fail when a
 * reply is missing, cut short or wrong. CaptureDump resets, sends the request and leaves the rest
 * to FinishCapture, which fills the buffer through ReceiveReply and then judges it; a caller that
 * already holds the first bytes can join there. VerifyDump captures once more and compares, while
 * SendDump goes the other way and closes a message that is cut off.
 */
#include "commands/io/transfers.h"

#include <cstdio>
#include <string>

#include "commands/io/cut_message.h"
#include "commands/io/dump_checksum.h"
#include "commands/io/syx_reader.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/program_exit.h"
#include "rx11/messages.h"

namespace rx11 {
namespace {

// %g drops trailing zeros: 2000 ms reads "2" and 1500 ms "1.5".
std::string Seconds(Duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::chrono::duration<double>(d).count());
  return text;
}

// `channel` counts from 0 and is shown from 1, so 0 is printed as channel 1.
[[noreturn]] void NoReply(const Pc& pc, message::Dump kind, uint8_t channel, Duration timeout) {
  Fail(exit_status::kMidiUnavailable,
       "rx11: no reply to the " + DumpName(kind) + " request on MIDI device " + pc.midi_device +
           " within " + Seconds(timeout) + " s: check both MIDI cables and the RX11's channel (" +
           std::to_string(channel + 1) + ")");
}

[[noreturn]] void ReplyStopped(const Pc& pc, size_t got, size_t total, Duration timeout) {
  Fail(exit_status::kDataError, "rx11: the reply on MIDI device " + pc.midi_device +
                                    " stopped after " + std::to_string(got) + " of " +
                                    std::to_string(total) + " bytes (nothing for " +
                                    Seconds(timeout) + " s)");
}

}  // namespace

std::vector<uint8_t> CaptureDump(Pc& pc, message::Dump kind, uint8_t channel, Duration timeout,
                                 Progress& progress) {
  MpuReset(pc);
  SendBytes(pc, message::DumpRequest(channel, kind));
  // The buffer gets its full size first, because ReceiveReply takes that size as the number of
  // bytes to wait for.
  std::vector<uint8_t> dump(message::DumpSize(kind));
  FinishCapture(pc, dump, 0, kind, channel, timeout, progress);
  return dump;
}

size_t ReceiveReply(Pc& pc, std::span<uint8_t> dump, size_t begun, Duration timeout,
                    Progress& progress) {
  size_t got = begun;
  for (; got < dump.size(); ++got) {
    // The deadline is set anew for each byte, so `timeout` limits a pause and not the whole reply.
    const int16_t byte = MpuReceiveBy(pc, pc.clock.Now() + timeout);
    // A negative value means no byte came in time; int16_t keeps it apart from the data values 00
    // to FF.
    if (byte < 0) break;
    dump[got] = static_cast<uint8_t>(byte);
    progress.Moved(got + 1, dump.size());
  }
  progress.Ended();
  return got;
}

void FinishCapture(Pc& pc, std::span<uint8_t> dump, size_t begun, message::Dump kind,
                   uint8_t channel, Duration timeout, Progress& progress) {
  const size_t got = ReceiveReply(pc, dump, begun, timeout, progress);
  // Zero is possible only when `begun` was 0 too: a reply that had begun and then fell silent is
  // reported as stopped. Both counts are tested before the frame, since an unfilled tail holds
  // nothing received.
  if (got == 0) NoReply(pc, kind, channel, timeout);
  if (got < dump.size()) ReplyStopped(pc, got, dump.size(), timeout);
  if (!message::IsFramedDump(dump, kind)) {
    Fail(exit_status::kDataError,
         "rx11: the reply on MIDI device " + pc.midi_device + " is not a whole " + DumpName(kind));
  }
}

void SendDump(Pc& pc, Waiter& waiter, std::span<const uint8_t> bytes, Progress& progress) {
  size_t written = 0;
  bool taken = false;  // bytes[written] itself
  try {
    for (; written < bytes.size(); ++written) {
      MpuSend(pc, bytes[written], taken);
      progress.Moved(written + 1, bytes.size());
    }
  } catch (const ProgramExit&) {
    // If byte 5 was under way, `written` is 5: six bytes are out when the interface had taken it,
    // five when not. The rethrow keeps the exit status that ended the sending.
    EndCutMessage(pc, waiter, bytes, written + (taken ? 1 : 0));
    throw;
  }
  progress.Ended();
}

void VerifyDump(Pc& pc, std::span<const uint8_t> sent, message::Dump kind, uint8_t channel,
                Duration timeout, Progress& progress) {
  const std::vector<uint8_t> back = CaptureDump(pc, kind, channel, timeout, progress);
  // `sent` must be no longer than a dump of `kind`, as its size also bounds the index into `back`.
  // The message counts bytes from 1.
  for (size_t i = 0; i < sent.size(); ++i) {
    if (i == message::kDeviceByte || back[i] == sent[i]) continue;
    Fail(exit_status::kDataError, "rx11: the RX11 returned a different " + DumpName(kind) +
                                      ": byte " + std::to_string(i + 1) + " of " +
                                      std::to_string(sent.size()) + " is " + HexByte(back[i]) +
                                      ", not " + HexByte(sent[i]));
  }
  // The same bytes as a damaged dump sent with its checksum ignored: the RX11 holds no whole
  // dump either.
  if (message::StateOfDump(back, kind) == message::DumpState::kDamaged) {
    Fail(exit_status::kDataError,
         "rx11: the RX11 returned a damaged " + DumpName(kind) + ": " + DamageIn(back, kind));
  }
}

}  // namespace rx11
