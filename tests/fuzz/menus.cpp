// The whole menu logic, driven through its entry points by scripted keys and MIDI, with the
// simulated instrument behind the MPU-401 model and a real RX11.DAT in a scratch directory.
//
// The input: a set-up byte (the bank file: empty banks, banks of noise with odd descriptions,
// more than ten records, a short file, none, a directory, one locked by another instance; the
// main menu or the dump menu; a fast or a timed instrument), a byte for the channel and the
// noise, then events: keys, Ctrl-C, extended keys, bytes the instrument side slips into MIDI IN
// (real-time bytes in a dump, noise), pauses. Keys are handed over when the program reads one;
// the other events when it waits.
//
// However a run ends, it must end as the program may: Q, Ctrl-C (255), the interface not
// responding (69), or the run-time error the bank file's state calls for (none for a good one).
// RX11.DAT must keep its size and everything beyond the ten banks; each half of a bank either
// holds what it held or what a capture read from MIDI IN (real-time bytes left out, FF after a
// key ended it) with a description typed at the prompt; nothing but RX11.DAT and its lock file
// is left in the directory; after Q no file stays open.
//
// RX11_FUZZ_VERBOSE=1 tells how each run ended and shows its last screen;
// RX11_FUZZ_SCRATCH=DIR puts the scratch directory in DIR (default /dev/shm, else /tmp).

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/connection/midi_connection.h"
#include "platform/host/file_system.h"
#include "platform/mpu401/mpu401.h"
#include "platform/mpu401/waiter.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pc.h"
#include "platform/pc/port_io.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_console.h"
#include "platform/program_exit.h"
#include "rx11/dump_menu.h"
#include "rx11/program.h"
#include "sim/simulated_rx11.h"
#include "support/fakes.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kRecord = 8458;
constexpr size_t kBanks = 10;
constexpr size_t kFileSize = kRecord * kBanks;
// A record's halves: the pattern/song dump and its description, the parameter dump and its.
struct Half {
  size_t offset, dump_size, description;
};
constexpr Half kHalves[2] = {{0, 8210, 8210}, {8236, 196, 8432}};
constexpr size_t kDescriptionLength = 25;

// Parks in a row, while the program waits, before the next keys are pressed; and after the
// script ran out, before the run is given up.
constexpr unsigned kParksBeforeKeys = 20;
constexpr unsigned kParksAfterScript = 2000;

// Thrown when the script has nothing more for a program that waits: the run ends there.
struct ScriptEnd {};

enum class FileKind { kEmptyBanks, kNoise, kLonger, kShort, kMissing, kDirectory, kLocked };

struct Event {
  enum Kind { kKeys, kMidi, kBreak, kPause } kind;
  std::vector<uint8_t> bytes;
  size_t after = 0;  // MIDI: instrument bytes to let through first
};

// The keyboard, typed from the script.
class Keys final : public rx11::Keyboard {
 public:
  std::function<bool()> release;  // hands over the next event; false when none is left

  bool KeyWaiting() override { return !codes.empty(); }
  uint8_t NextKey() override {
    while (codes.empty()) {
      if (break_pressed) return 0x03;
      if (!release()) throw ScriptEnd{};
    }
    const uint8_t code = codes.front();
    codes.pop_front();
    return code;
  }
  bool TakeBreak() override { return std::exchange(break_pressed, false); }
  void Flush() override { codes.clear(); }

  std::deque<uint8_t> codes;
  bool break_pressed = false;
};

// The simulated instrument, with bytes of the script slipped into what it sends.
class Midi final : public rx11::MidiConnection {
 public:
  Midi(const rx11::Clock& clock, bool fast) : inner_(rx11::MakeSimulatedRx11(clock, fast)) {}

  const std::string& Name() const override { return name_; }
  size_t Receive(uint8_t* buffer, size_t capacity) override {
    size_t n = 0;
    while (n < capacity) {
      if (!slipped_.empty() && slipped_.front().after <= delivered_) {
        Event& e = slipped_.front();
        buffer[n++] = e.bytes[next_];
        if (++next_ == e.bytes.size()) slipped_.pop_front(), next_ = 0;
        continue;
      }
      if (inner_->Receive(buffer + n, 1) == 1) {
        ++n, ++delivered_;
        continue;
      }
      if (slipped_.empty()) break;
      slipped_.front().after = delivered_;
    }
    return n;
  }
  bool CanSend() override { return inner_->CanSend(); }
  void Send(uint8_t byte) override { inner_->Send(byte); }
  std::optional<rx11::Time> NextArrival() const override { return inner_->NextArrival(); }

  void Slip(Event e) {
    e.after += delivered_;
    slipped_.push_back(std::move(e));
  }

 private:
  std::unique_ptr<rx11::MidiConnection> inner_;
  std::string name_ = "fuzz";
  std::deque<Event> slipped_;
  size_t next_ = 0;
  size_t delivered_ = 0;
};

// The ports, with what the program reads at the data port after each F7 it sends kept: a
// capture reads its dump there right after its request.
class Tap final : public rx11::PortIo {
 public:
  explicit Tap(rx11::PortIo& inner) : inner_(inner) {}
  uint8_t In(uint16_t port) override {
    const uint8_t value = inner_.In(port);
    if (port == 0x330 && !after_f7.empty()) after_f7.back().push_back(value);
    return value;
  }
  void Out(uint16_t port, uint8_t value) override {
    inner_.Out(port, value);
    if (port == 0x330 && value == 0xF7) after_f7.emplace_back();
  }
  std::vector<std::vector<uint8_t>> after_f7;

 private:
  rx11::PortIo& inner_;
};

// Moves the clock as the operating system's wait would, and hands over events meanwhile.
class Waiter final : public rx11::Waiter {
 public:
  Waiter(rx11::testing::FakeClock& clock, std::function<bool(bool)> release)
      : clock_(clock), release_(std::move(release)) {}
  void Park(const rx11::WaitFor& what) override {
    if (release_(++parks_ >= kParksBeforeKeys)) {
      parks_ = 0;
    } else if (parks_ > kParksAfterScript) {
      throw ScriptEnd{};
    }
    if (what.until && *what.until > clock_.Now()) {
      clock_.Set(*what.until);
    } else {
      clock_.Advance(std::chrono::milliseconds(1));
    }
  }

 private:
  rx11::testing::FakeClock& clock_;
  std::function<bool(bool)> release_;
  unsigned parks_ = 0;
};

std::vector<Event> ReadEvents(rx11::fuzz::Input& in) {
  std::vector<Event> events;
  while (!in.Empty()) {
    const uint8_t tag = in.Byte();
    const size_t count = (tag >> 3) + 1;
    Event e{Event::kKeys, {}, 0};
    switch (tag % 8) {
      case 0:
      case 1:
      case 2: {
        const auto keys = in.Bytes((tag >> 3) % 8 + 1);
        e.bytes.assign(keys.begin(), keys.end());
        break;
      }
      case 3:
      case 4: {
        e.kind = Event::kMidi;
        e.after = in.Byte() * size_t{40};
        const auto bytes = in.Bytes(count);
        e.bytes.assign(bytes.begin(), bytes.end());
        break;
      }
      case 5:
        e.kind = Event::kBreak;
        break;
      case 6:
        e.kind = Event::kPause;
        break;
      case 7:
        e.bytes = {0, in.Byte()};
        break;
    }
    if ((e.kind == Event::kKeys || e.kind == Event::kMidi) && e.bytes.empty()) continue;
    events.push_back(std::move(e));
  }
  return events;
}

// A directory of the run's own, removed with what it holds when the run ends (an input that
// breaks an invariant leaves it behind, with the files as they were). A run is short, so it
// lives on tmpfs where there is one: a save flushes the file to the disk.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* chosen = std::getenv("RX11_FUZZ_SCRATCH");
    const std::string base = chosen ? chosen : fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/rx11-fuzz-menus-XXXXXX";
    RX11_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "no scratch directory in " + base);
    path_ = pattern;
  }
  ~ScratchDirectory() { fs::remove_all(path_); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed * 2654435761u | 1;
  for (uint8_t& b : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return bytes;
}

// The bank file of the run's kind; empty when there is none.
std::vector<uint8_t> BankFileBytes(FileKind kind, uint8_t seed) {
  switch (kind) {
    case FileKind::kEmptyBanks:
      return std::vector<uint8_t>(kFileSize, 0);
    case FileKind::kNoise:
    case FileKind::kLocked:
      return Noise(kFileSize, seed);
    case FileKind::kLonger:
      return Noise(kFileSize + 2 * kRecord + seed, seed);
    case FileKind::kShort:
      return Noise(seed * 331u % kFileSize, seed);
    case FileKind::kMissing:
    case FileKind::kDirectory:
      return {};
  }
  return {};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  RX11_FUZZ_CHECK(out.good(), "cannot write " + path.string());
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

size_t OpenDescriptors() {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// Another instance of the program, holding the lock of its dump menu: on the file and on the
// lock file beside it.
class OtherInstance {
 public:
  explicit OtherInstance(const fs::path& dir) {
    for (const char* name : {"RX11.DAT", "RX11.DAT.lock"}) {
      const int fd = open((dir / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      RX11_FUZZ_CHECK(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0,
                      "cannot lock " + std::string(name));
      fds_.push_back(fd);
    }
  }
  ~OtherInstance() {
    for (int fd : fds_) close(fd);
  }
  OtherInstance(const OtherInstance&) = delete;
  OtherInstance& operator=(const OtherInstance&) = delete;

 private:
  std::vector<int> fds_;
};

// Whether `saved` is what a capture could have stored from `read`: the bytes read in order,
// real-time bytes (F8-FF) among them left out or kept, and FF for the rest once a key ended it.
bool FromCapture(std::span<const uint8_t> saved, const std::vector<uint8_t>& read) {
  size_t i = 0;
  for (size_t j = 0; i < saved.size() && j < read.size(); ++j) {
    if (read[j] == saved[i]) {
      ++i;
    } else if (read[j] < 0xF8) {
      break;
    }
  }
  for (; i < saved.size(); ++i) {
    if (saved[i] != 0xFF) return false;
  }
  return true;
}

class Run {
 public:
  Run(rx11::fuzz::Input& in)
      : setup_(in.Byte()),
        seed_(in.Byte()),
        kind_(static_cast<FileKind>((setup_ & 7) % 7)),
        events_(ReadEvents(in)),
        midi_(clock_, (setup_ & 0x10) == 0),
        waiter_(clock_, [this](bool keys_too) { return Release(keys_too); }),
        mpu_(midi_, clock_, waiter_),
        tap_(mpu_),
        pc_{console_, tap_, clock_, midi_.Name(), files_} {
    keys_.release = [this] { return Release(true); };
  }

  void Go() {
    PrepareDirectory();
    std::optional<OtherInstance> other;
    if (kind_ == FileKind::kLocked) other.emplace(dir_);
    const size_t descriptors = OpenDescriptors();
    const uint8_t channel = seed_ % 16;
    std::string ending = "Q";
    try {
      if (setup_ & 0x08) {
        rx11::MpuReset(pc_);
        rx11::DumpMenu(pc_, channel);
      } else {
        RX11_FUZZ_CHECK(rx11::RunRx11(pc_, channel) == 0, "Q ended with another status");
      }
      RX11_FUZZ_CHECK(OpenDescriptors() == descriptors, "a file left open after Q");
    } catch (const rx11::ProgramExit& e) {
      ending = std::to_string(e.status()) + " " + e.what();
      CheckEnding(e);
    } catch (const ScriptEnd&) {
      ending = "the script ran out";
    }
    if (std::getenv("RX11_FUZZ_VERBOSE")) Tell(ending);
    other.reset();
    CheckDirectory();
  }

  // For a person replaying an input: how the run ended and the screen it left.
  void Tell(const std::string& ending) const {
    std::fprintf(stderr, "ended: %s after %zu of %zu events, %zu captures\n", ending.c_str(), next_,
                 events_.size(), tap_.after_f7.size());
    for (int row = 1; row <= rx11::Screen::kRows; ++row) {
      std::fprintf(stderr, "|%s|\n", screen_.RowText(row).c_str());
    }
  }

 private:
  fs::path BankPath() const { return dir_ / "RX11.DAT"; }

  void PrepareDirectory() {
    original_ = BankFileBytes(kind_, seed_);
    if (kind_ == FileKind::kDirectory) fs::create_directory(BankPath());
    if (kind_ != FileKind::kMissing && kind_ != FileKind::kDirectory) {
      WriteFile(BankPath(), original_);
    }
  }

  bool Release(bool keys_too) {
    if (next_ == events_.size()) return false;
    Event& e = events_[next_];
    if (e.kind == Event::kKeys && !keys_too) return false;
    ++next_;
    switch (e.kind) {
      case Event::kKeys:
        keys_.codes.insert(keys_.codes.end(), e.bytes.begin(), e.bytes.end());
        break;
      case Event::kMidi:
        midi_.Slip(std::move(e));
        break;
      case Event::kBreak:
        keys_.break_pressed = true;
        break;
      case Event::kPause:
        break;
    }
    return true;
  }

  // The ways the program may end, each with its message; a run-time error only where the bank
  // file calls for one, with its number and location.
  void CheckEnding(const rx11::ProgramExit& e) {
    const std::string message = e.what();
    if (e.status() == rx11::exit_status::kBreak) {
      RX11_FUZZ_CHECK(message == "^C", message);
      return;
    }
    if (e.status() == rx11::exit_status::kMidiUnavailable) {
      RX11_FUZZ_CHECK(message.rfind("rx11: MIDI device fuzz ", 0) == 0, message);
      return;
    }
    unsigned number = 0, op = 0, bank = 0;
    char end = 0;
    const bool runtime_error = std::sscanf(message.c_str(), "Runtime error %3u at %4X:%4X%c",
                                           &number, &op, &bank, &end) == 4 &&
                               end == '.' && message.size() == 31;
    RX11_FUZZ_CHECK(runtime_error && number == static_cast<unsigned>(e.status()),
                    "status " + std::to_string(e.status()) + ": " + message);
    switch (kind_) {
      case FileKind::kMissing:
        RX11_FUZZ_CHECK(number == 2 && op == 1 && bank == 0, message);
        break;
      case FileKind::kDirectory:
      case FileKind::kLocked:
        RX11_FUZZ_CHECK(number == 5 && bank == 0, message);
        RX11_FUZZ_CHECK(op == (kind_ == FileKind::kLocked ? 6u : 1u), message);
        break;
      case FileKind::kShort:
        RX11_FUZZ_CHECK(number == 100 && op == 3 && bank == original_.size() / kRecord, message);
        break;
      default:
        RX11_FUZZ_CHECK(false, "a good bank file gave " + message);
    }
  }

  void CheckDirectory() {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename();
      RX11_FUZZ_CHECK(name == "RX11.DAT" || name == "RX11.DAT.lock", "left behind: " + name);
    }
    if (kind_ == FileKind::kMissing) {
      RX11_FUZZ_CHECK(!fs::exists(BankPath()), "RX11.DAT created");
      return;
    }
    if (kind_ == FileKind::kDirectory) {
      RX11_FUZZ_CHECK(fs::is_directory(BankPath()), "the directory RX11.DAT replaced");
      return;
    }
    CheckBankFile(ReadFile(BankPath()));
  }

  void CheckBankFile(const std::vector<uint8_t>& now) {
    RX11_FUZZ_CHECK(now.size() == original_.size(), "RX11.DAT is " + std::to_string(now.size()) +
                                                        " bytes, was " +
                                                        std::to_string(original_.size()));
    if (now.size() > kFileSize) {
      RX11_FUZZ_CHECK(std::equal(now.begin() + kFileSize, now.end(), original_.begin() + kFileSize),
                      "bytes beyond the ten banks changed");
    }
    const size_t whole = std::min(now.size(), kFileSize) / kRecord;
    for (size_t bank = 0; bank < whole; ++bank) {
      for (const Half& half : kHalves) CheckHalf(now, bank, half);
    }
  }

  void CheckHalf(const std::vector<uint8_t>& now, size_t bank, const Half& half) {
    const size_t start = bank * kRecord + half.offset;
    const size_t end = bank * kRecord + half.description + 1 + kDescriptionLength;
    if (std::equal(now.begin() + start, now.begin() + end, original_.begin() + start)) return;
    const std::string where =
        "bank " + std::to_string(bank) + " half at " + std::to_string(half.offset);
    const std::span<const uint8_t> dump(now.data() + start, half.dump_size);
    bool captured = false;
    for (const auto& read : tap_.after_f7) captured = captured || FromCapture(dump, read);
    RX11_FUZZ_CHECK(captured, where + " holds a dump no capture read");
    const uint8_t length = now[bank * kRecord + half.description];
    RX11_FUZZ_CHECK(length <= kDescriptionLength,
                    where + " description of " + std::to_string(length));
    for (size_t i = 0; i < length; ++i) {
      RX11_FUZZ_CHECK(now[bank * kRecord + half.description + 1 + i] >= 0x20,
                      where + " description holds a control code");
    }
  }

  const uint8_t setup_;
  const uint8_t seed_;
  const FileKind kind_;
  std::vector<Event> events_;
  size_t next_ = 0;
  ScratchDirectory scratch_;
  const fs::path dir_ = scratch_.path();
  std::vector<uint8_t> original_;

  rx11::testing::FakeClock clock_;
  rx11::Screen screen_;
  Keys keys_;
  rx11::TextConsole console_{screen_, keys_};
  Midi midi_;
  Waiter waiter_;
  rx11::Mpu401 mpu_;
  Tap tap_;
  rx11::PosixFileSystem files_{dir_.string()};
  rx11::Pc pc_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rx11::fuzz::Input in(data, size);
  Run run(in);
  run.Go();
  return 0;
}
