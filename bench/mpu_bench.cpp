// Measures the MPU-401 routines on the interface model against an instrument in the same
// process, and the busy-poll references for the waiting figures. Prints one JSON object.
//
//   rx11_mpu_bench [--runs N] [--spin-seconds S] [--terminal] [--out FILE]
//
// --terminal: check for keys with the real terminal (standard input and output must be one).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iostream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_peer.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/host/file_system.h"
#include "platform/host/signals.h"
#include "platform/mpu401/mpu401.h"
#include "platform/pc/pc.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_console.h"
#include "platform/terminal/terminal.h"
#include "stand_in_keyboard.h"

namespace rx11::bench {
namespace {

using std::chrono::steady_clock;

// The PC the routines run on: the real interface model and clock, the given keyboard.
struct Machine {
  Machine(Screen& screen, Keyboard& keyboard, const Clock& clock)
      : console(screen, keyboard),
        mpu(peer, clock, waiter),
        pc{console, mpu, clock, "bench", files} {
    MpuReset(pc);
  }

  TextConsole console;
  InstantPeer peer;
  SpinWaiter waiter;
  Mpu401 mpu;
  PosixFileSystem files{"."};  // the routines open no file
  Pc pc;
};

double NsPerByte(steady_clock::duration elapsed, size_t bytes) {
  return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(bytes);
}

double CaptureNsPerByte(Machine& m, const std::vector<uint8_t>& dump) {
  std::vector<uint8_t> captured(dump.size());
  m.peer.Load(dump);
  const auto start = steady_clock::now();
  for (uint8_t& byte : captured) byte = static_cast<uint8_t>(MpuReceive(m.pc) & 0xFF);
  const auto elapsed = steady_clock::now() - start;
  if (captured != dump) throw std::runtime_error("the capture differs from the dump sent");
  return NsPerByte(elapsed, dump.size());
}

double SendNsPerByte(Machine& m, const std::vector<uint8_t>& dump) {
  const size_t before = m.peer.SentCount();
  const auto start = steady_clock::now();
  for (uint8_t byte : dump) MpuSend(m.pc, byte);
  const auto elapsed = steady_clock::now() - start;
  if (m.peer.SentCount() - before != dump.size()) throw std::runtime_error("bytes lost in send");
  return NsPerByte(elapsed, dump.size());
}

// Processor seconds per wall second of `poll`, run until a key arrives `seconds` from now.
template <typename Poll>
double BusyShare(StandInKeyboard& keyboard, double seconds, Poll poll) {
  std::thread presser([&keyboard, seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    keyboard.Press();
  });
  const std::clock_t cpu_start = std::clock();
  const auto wall_start = steady_clock::now();
  poll();
  const std::clock_t cpu_end = std::clock();
  const auto wall = std::chrono::duration<double>(steady_clock::now() - wall_start).count();
  presser.join();
  keyboard.Flush();
  return static_cast<double>(cpu_end - cpu_start) / CLOCKS_PER_SEC / wall;
}

// A menu waiting for its key as a plain busy poll of the keyboard.
double BusyMenuShare(Machine& m, StandInKeyboard& keyboard, double seconds) {
  return BusyShare(keyboard, seconds, [&m] {
    while (!m.console.KeyPressed()) {
    }
  });
}

// A capture waiting for a reply that never comes, the ports polled without ever sleeping.
double BusyReplyShare(Machine& m, StandInKeyboard& keyboard, double seconds) {
  m.peer.Load({});
  return BusyShare(keyboard, seconds, [&m] {
    if (MpuReceive(m.pc) != -1) throw std::runtime_error("a byte came from a silent peer");
  });
}

void PrintSeries(std::ostream& out, const char* name, const std::vector<double>& values) {
  out << "  \"" << name << "\": [";
  for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
  out << "],\n";
}

struct Options {
  int runs = 25;
  double spin_seconds = 0.5;
  bool terminal = false;  // the transfers check the real terminal for keys
  std::string out;        // where the figures go; standard output when empty
};

// The transfers run with the terminal's own key check when it is given; the busy-poll
// references need a key from another thread, so they run on the stand-in.
void Measure(Screen& screen, const Clock& clock, Keyboard& keys, const char* keyboard,
             const Options& options, std::ostream& out) {
  StandInKeyboard stand_in;
  Machine m(screen, keys, clock);
  const std::vector<uint8_t> dump = PatternDump();
  std::vector<double> capture, send, busy_menu, busy_reply;
  for (int i = 0; i < 3; ++i) {  // warm the caches and the allocator
    CaptureNsPerByte(m, dump);
    SendNsPerByte(m, dump);
  }
  const size_t parks_before = m.waiter.parks;
  for (int i = 0; i < options.runs; ++i) {
    capture.push_back(CaptureNsPerByte(m, dump));
    send.push_back(SendNsPerByte(m, dump));
  }
  const size_t transfer_parks = m.waiter.parks - parks_before;
  Machine reference(screen, stand_in, clock);
  for (int i = 0; i < 3; ++i) {
    busy_menu.push_back(BusyMenuShare(reference, stand_in, options.spin_seconds));
    busy_reply.push_back(BusyReplyShare(reference, stand_in, options.spin_seconds));
  }
  out << "{\n";
  PrintSeries(out, "capture_ns_per_byte", capture);
  PrintSeries(out, "send_ns_per_byte", send);
  PrintSeries(out, "busy_menu_cpu_share", busy_menu);
  PrintSeries(out, "busy_reply_cpu_share", busy_reply);
  out << "  \"keyboard\": \"" << keyboard << "\",\n";
  out << "  \"transfer_parks\": " << transfer_parks << ",\n";
  out << "  \"digest\": " << m.peer.SentDigest() << "\n}\n";
}

int Run(const Options& options) {
  std::ofstream file;
  if (!options.out.empty()) file.open(options.out);
  std::ostream& out = options.out.empty() ? std::cout : file;
  Screen screen;
  SteadyClock clock;
  if (!options.terminal) {
    StandInKeyboard keys;
    Measure(screen, clock, keys, "stand-in", options, out);
    return 0;
  }
  InstallSignalHandlers();
  AcceptSignals();
  Terminal terminal(screen, clock);
  Measure(screen, clock, terminal, "terminal", options, out);
  return 0;
}

}  // namespace
}  // namespace rx11::bench

int main(int argc, char** argv) {
  rx11::bench::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool has_value = i + 1 < argc;
    if (option == "--terminal") options.terminal = true;
    if (option == "--runs" && has_value) options.runs = std::max(1, std::stoi(argv[++i]));
    if (option == "--spin-seconds" && has_value) options.spin_seconds = std::stod(argv[++i]);
    if (option == "--out" && has_value) options.out = argv[++i];
  }
  try {
    return rx11::bench::Run(options);
  } catch (const std::exception& e) {
    std::cerr << "rx11_mpu_bench: " << e.what() << "\n";
    return 1;
  }
}
