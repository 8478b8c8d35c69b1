#include "commands/io/listening_capture.h"

#include <algorithm>
#include <string>

#include "commands/io/dump_start.h"
#include "commands/io/syx_reader.h"
#include "commands/io/transfers.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/program_exit.h"

namespace rx11 {
namespace {

// The first four bytes of the next dump that begins. A command has no keyboard, so that
// MpuReceive returns only bytes; it sleeps between them.
DumpStart AwaitDump(Pc& pc, message::Dump kind) {
  DumpStart start;
  for (;;) {
    const int16_t byte = MpuReceive(pc);
    if (byte < 0) continue;
    const std::optional<message::Dump> found = start.Feed(static_cast<uint8_t>(byte));
    if (!found) continue;
    if (*found == kind) return start;
    Fail(exit_status::kDataError,
         "rx11: the RX11 sent its " + DumpName(*found) + ", not its " + DumpName(kind));
  }
}

}  // namespace

std::vector<uint8_t> ListenForDump(Pc& pc, message::Dump kind, Duration timeout,
                                   Progress& progress) {
  MpuReset(pc);
  progress.Waiting("waiting for the RX11 to send its " + DumpName(kind) + " (Ctrl-C gives up)");
  const DumpStart start = AwaitDump(pc, kind);
  std::vector<uint8_t> dump(message::DumpSize(kind));
  std::copy(start.bytes().begin(), start.bytes().end(), dump.begin());
  const uint8_t channel = start.bytes()[message::kDeviceByte];
  progress.Moved(DumpStart::kLength, dump.size());
  FinishCapture(pc, dump, DumpStart::kLength, kind, channel, timeout, progress);
  return dump;
}

}  // namespace rx11
