#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "commands/io/progress.h"
#include "platform/deadline_sleeper.h"
#include "platform/host/file_system.h"
#include "platform/mpu401/waiter.h"
#include "platform/pc/pc.h"
#include "platform/timed_sending.h"

namespace rx11 {

class TempoLine;

// What a command runs on. The MIDI side is opened only by a command that needs it, after its
// files have been checked, so that a file that is in use or missing ends it before any device
// is touched.
struct CommandPlace {
  FileSystem& files;
  std::ostream& out;                 // list's table
  std::ostream& err;                 // the line that says what was done
  Progress& progress;                // how far a transfer has got
  std::function<Pc&()> midi;         // the PC with the interface in front of the connection
  std::function<Waiter&()> waiter;   // what sleeps for send's pause
  std::function<std::string()> now;  // the local date and time, "YYYY-MM-DD HH:MM"
  // What the tempo clock sleeps with, how its connection wants timed messages (asked once the
  // MIDI side is open; none: sent at their instants) and where it shows the beat; only it asks
  // for them.
  std::function<DeadlineSleeper&()> sleeper = nullptr;
  std::function<TimedSending&()> timing = nullptr;
  TempoLine* tempo_line = nullptr;
  // What a command that waits for MIDI IN as long as it takes parks in, having found nothing at
  // the data port: the interface itself, whose own parks end at a time, for the limits of the
  // waits it cannot see; only the monitor asks for it.
  std::function<Waiter&()> input_waiter = nullptr;
};

}  // namespace rx11
