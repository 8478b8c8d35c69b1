// Measures the MPU-401 routines on the interface model against an instrument in the same
// process, and the busy-poll references for the waiting figures. Prints one JSON object.
//
//   rx11_mpu_bench [--runs N] [--spin-seconds S]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench_peer.h"
#include "midi/mpu.h"
#include "platform/mpu401.h"
#include "platform/pc.h"
#include "platform/screen.h"
#include "platform/text_console.h"
#include "stand_in_keyboard.h"

namespace rx11::bench {
namespace {

using std::chrono::steady_clock;

// The PC the routines run on: the real interface model, a keyboard stand-in, the real clock.
struct Machine {
  Machine() { MpuReset(pc); }

  Screen screen;
  StandInKeyboard keyboard;
  TextConsole console{screen, keyboard};
  SteadyClock clock;
  InstantPeer peer;
  SpinWaiter waiter;
  Mpu401 mpu{peer, clock, waiter};
  Pc pc{console, mpu, clock, "bench"};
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
double BusyShare(Machine& m, double seconds, Poll poll) {
  std::thread presser([&m, seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    m.keyboard.Press();
  });
  const std::clock_t cpu_start = std::clock();
  const auto wall_start = steady_clock::now();
  poll();
  const std::clock_t cpu_end = std::clock();
  const auto wall = std::chrono::duration<double>(steady_clock::now() - wall_start).count();
  presser.join();
  m.keyboard.Flush();
  return static_cast<double>(cpu_end - cpu_start) / CLOCKS_PER_SEC / wall;
}

// A menu waiting for its key as a plain busy poll of the keyboard.
double BusyMenuShare(Machine& m, double seconds) {
  return BusyShare(m, seconds, [&m] {
    while (!m.console.KeyPressed()) {
    }
  });
}

// A capture waiting for a reply that never comes, the ports polled without ever sleeping.
double BusyReplyShare(Machine& m, double seconds) {
  m.peer.Load({});
  return BusyShare(m, seconds, [&m] {
    if (MpuReceive(m.pc) != -1) throw std::runtime_error("a byte came from a silent peer");
  });
}

void PrintSeries(const char* name, const std::vector<double>& values, bool last) {
  std::cout << "  \"" << name << "\": [";
  for (size_t i = 0; i < values.size(); ++i) std::cout << (i ? ", " : "") << values[i];
  std::cout << "]" << (last ? "\n" : ",\n");
}

int Run(int runs, double spin_seconds) {
  Machine m;
  const std::vector<uint8_t> dump = PatternDump();
  std::vector<double> capture, send, busy_menu, busy_reply;
  for (int i = 0; i < 3; ++i) {  // warm the caches and the allocator
    CaptureNsPerByte(m, dump);
    SendNsPerByte(m, dump);
  }
  const size_t parks_before = m.waiter.parks;
  for (int i = 0; i < runs; ++i) {
    capture.push_back(CaptureNsPerByte(m, dump));
    send.push_back(SendNsPerByte(m, dump));
  }
  const size_t transfer_parks = m.waiter.parks - parks_before;
  for (int i = 0; i < 3; ++i) {
    busy_menu.push_back(BusyMenuShare(m, spin_seconds));
    busy_reply.push_back(BusyReplyShare(m, spin_seconds));
  }
  std::cout << "{\n";
  PrintSeries("capture_ns_per_byte", capture, false);
  PrintSeries("send_ns_per_byte", send, false);
  PrintSeries("busy_menu_cpu_share", busy_menu, false);
  PrintSeries("busy_reply_cpu_share", busy_reply, false);
  std::cout << "  \"transfer_parks\": " << transfer_parks << ",\n";
  std::cout << "  \"digest\": " << m.peer.SentDigest() << "\n}\n";
  return 0;
}

}  // namespace
}  // namespace rx11::bench

int main(int argc, char** argv) {
  int runs = 25;
  double spin_seconds = 0.5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") runs = std::max(1, std::stoi(argv[i + 1]));
    if (option == "--spin-seconds") spin_seconds = std::stod(argv[i + 1]);
  }
  try {
    return rx11::bench::Run(runs, spin_seconds);
  } catch (const std::exception& e) {
    std::cerr << "rx11_mpu_bench: " << e.what() << "\n";
    return 1;
  }
}
