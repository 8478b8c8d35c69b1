#include "commands/watch/monitor_command.h"

#include <csignal>
#include <optional>
#include <span>
#include <string>

#include "commands/control/setup_file.h"
#include "commands/io/standard_streams.h"
#include "commands/watch/drum_places.h"
#include "commands/watch/message_names.h"
#include "commands/watch/message_reader.h"
#include "commands/watch/tempo_meter.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/connection/midi_status.h"
#include "platform/program_exit.h"
#include "rx11/frames.h"

namespace rx11 {
namespace {

// Takes the bytes as the interface hands them over and writes a line for each message, each
// at the instant its last byte was taken, counted from the monitor's start.
class Monitor {
 public:
  Monitor(Pc& pc, Waiter& waiter, FileSystem& files, const DrumPlaces& drums)
      : pc_(pc),
        waiter_(waiter),
        files_(files),
        drums_(drums),
        start_(pc.clock.Now()),
        reader_([this](const ArrivedMessage& m) { Show(m); }) {}

  // Until a signal or a failed write ends the program.
  [[noreturn]] void Run() {
    for (;;) {
      const int16_t byte = MpuTakeByte(pc_);
      now_ = pc_.clock.Now();
      EndClocksIfDue();
      if (byte == kMpuNothingYet) {
        waiter_.Park(WaitFor{.midi_in = true, .until = meter_.StopDue()});
      } else {
        reader_.Take(static_cast<uint8_t>(byte));
      }
    }
  }

 private:
  // The line for clocks that stopped bears the instant they counted as stopped.
  void EndClocksIfDue() {
    const std::optional<Time> due = meter_.StopDue();
    if (due && now_ >= *due) Write(*due, "", meter_.Stop());
  }

  void Show(const ArrivedMessage& m) {
    if (m.status == message::kTimingClock) {
      const std::optional<std::string> tempo = meter_.Clock(now_);
      if (tempo) Write(now_, MessageBytes(m), *tempo);
      return;
    }
    if (m.status == kMidiActiveSensing) return;
    Write(now_, MessageBytes(m), MessageName(m, drums_));
  }

  // One write a line, so that a reader on a pipe has each line as it comes.
  void Write(Time at, const std::string& bytes, const std::string& name) {
    const std::string line = MonitorLine(at - start_, bytes, name);
    WriteStandardOutput(files_,
                        std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
  }

  Pc& pc_;
  Waiter& waiter_;
  FileSystem& files_;
  const DrumPlaces drums_;
  const Time start_;
  Time now_{};
  TempoMeter meter_;
  MessageReader reader_;
};

}  // namespace

int RunMonitor(const Invocation& inv, CommandPlace& place) {
  const DrumPlaces drums =
      inv.setup_file.empty() ? PlacesOf({}) : PlacesOf(ReadSetupFile(place.files, inv.setup_file));
  Pc& pc = place.midi();
  try {
    MpuReset(pc);
    Monitor(pc, place.input_waiter(), place.files, drums).Run();
  } catch (const ProgramExit& e) {
    if (e.status() != 128 + SIGINT) throw;
  }
  return exit_status::kOk;
}

}  // namespace rx11
