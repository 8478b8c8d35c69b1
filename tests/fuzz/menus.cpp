// The whole menu logic, driven through its entry points by scripted keys and MIDI, with the
// simulated instrument behind the MPU-401 model and a real RX11.DAT in a scratch directory.
//
// The input: a set-up byte (the bank file: empty banks, banks of noise with odd descriptions
// in which some halves are dumps, whole or damaged,
// more than ten records, a short file, none, a directory, one locked by another instance; the
// main menu or the dump menu; a fast or a timed instrument; whether the instrument falls silent
// during pauses), a byte for the channel and the noise, then events: keys, Ctrl-C, extended
// keys, bytes the instrument side slips into MIDI IN (real-time bytes in a dump, noise),
// pauses. Keys are handed over when the program reads one, or when it has waited a while; the
// other events when it waits.
//
// However a run ends, it must end as the program may: Q, Ctrl-C (255), the interface not
// responding (69), or the run-time error the bank file's state calls for (none for a good one).
// RX11.DAT must keep its size and everything beyond the ten banks; each half of a bank either
// holds what it held or what a capture read from MIDI IN (real-time bytes left out, FF after a
// key ended it) with a description typed at the prompt; nothing but RX11.DAT, its lock file and
// RX11.DAT.bak is left in the directory; RX11.DAT.bak is there exactly when RX11.DAT was
// written, and holds the file as it was before the run; after Q no file stays open.
//
// While it runs: every system-exclusive message sent holds only data bytes; a dump sent has the
// frame of a dump and is stored in a bank of RX11.DAT at that moment, addressed to the channel
// of the menu's other messages; a half without that frame is refused (row 11) with nothing
// sent; a damaged one (its count bytes or checksum wrong) is asked about first (row 11), and
// sent only after Y. Row 12 tells a transfer as it is: counts never ahead of the bytes that
// went, and once a capture is over, how a key cut it short, that it is not a whole dump, that
// it is damaged (or nothing).
//
// RX11_FUZZ_VERBOSE=1 tells how each run ended and shows its last screen, =2 also the screen at
// each key the program takes;
// RX11_FUZZ_SCRATCH=DIR puts the scratch directory in DIR (default /dev/shm, else /tmp).

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include <string_view>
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
// Where the dump menu tells the user about a transfer: a message (a refusal to send), and the
// line that follows a transfer as it goes and tells how a capture ended.
constexpr int kMessageRow = 11;
constexpr int kTransferRow = 12;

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
  std::function<bool()> release;      // hands over the next event; false when none is left
  std::function<void()> taking;       // called as the program takes a key, before it gets one
  std::function<void(uint8_t)> took;  // and with the code it got

  bool KeyWaiting() override { return !codes.empty(); }
  uint8_t NextKey() override {
    taking();
    while (codes.empty()) {
      if (break_pressed) return 0x03;
      if (!release()) throw ScriptEnd{};
    }
    const uint8_t code = codes.front();
    codes.pop_front();
    took(code);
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
      if (!held && inner_->Receive(buffer + n, 1) == 1) {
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
  // While held, what the instrument sends waits (a stalled cable or interface), and comes all
  // at once after.
  bool held = false;
  std::optional<rx11::Time> NextArrival() const override {
    return held ? std::nullopt : inner_->NextArrival();
  }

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

// A dump's frame: F0 43, the device byte 0n, the format byte, data bytes, F7.
constexpr uint8_t kYamaha = 0x43;
struct DumpForm {
  uint8_t format;
  size_t size;
  const char* name;
  const Half* half;  // where a bank holds it
};
constexpr DumpForm kDumpForms[2] = {{0x7E, 8210, "Pattern/Song Data Dump", &kHalves[0]},
                                    {0x0B, 196, "Parameter Data Dump", &kHalves[1]}};

const DumpForm* FormOf(uint8_t format) {
  for (const DumpForm& form : kDumpForms) {
    if (form.format == format) return &form;
  }
  return nullptr;
}

bool IsFramedDump(std::span<const uint8_t> bytes, const DumpForm& form) {
  if (bytes.size() != form.size || bytes[0] != 0xF0 || bytes[1] != kYamaha || bytes[2] > 0x0F ||
      bytes[3] != form.format || bytes.back() != 0xF7) {
    return false;
  }
  return std::all_of(bytes.begin() + 1, bytes.end() - 1, [](uint8_t b) { return b < 0x80; });
}

// A framed dump whose count bytes say how many data bytes it has (all but its eight bytes of
// frame), and the low seven bits of whose data bytes and checksum (bytes 6 to the one before
// the F7) sum to zero.
bool IsWholeDump(std::span<const uint8_t> bytes, const DumpForm& form) {
  if (!IsFramedDump(bytes, form)) return false;
  const size_t count = form.size - 8;
  if (bytes[4] != count / 128 || bytes[5] != count % 128) return false;
  unsigned sum = 0;
  for (size_t i = 6; i + 1 < bytes.size(); ++i) sum += bytes[i];
  return sum % 128 == 0;
}

bool IsDamaged(std::span<const uint8_t> bytes, const DumpForm& form) {
  return IsFramedDump(bytes, form) && !IsWholeDump(bytes, form);
}

// The ports, with what the program reads at the data port after each F7 it sends kept (a
// capture reads its dump there right after its request), and each system-exclusive message it
// sends handed to `sent` once its F7 has gone.
class Tap final : public rx11::PortIo {
 public:
  explicit Tap(rx11::PortIo& inner) : inner_(inner) {}
  uint8_t In(uint16_t port) override {
    const uint8_t value = inner_.In(port);
    if (port == 0x330 && !after_f7.empty()) {
      after_f7.back().push_back(value);
      if (value < 0xF8) ++received;
    }
    return value;
  }
  void Out(uint16_t port, uint8_t value) override {
    inner_.Out(port, value);
    if (port != 0x330) return;
    ++bytes_sent;
    if (value == 0xF0) {
      RX11_FUZZ_CHECK(!in_sysex, "F0 inside a system-exclusive message: " + rx11::fuzz::Hex(sysex));
      in_sysex = true;
      sysex.assign(1, value);
    } else if (in_sysex) {
      sysex.push_back(value);
      RX11_FUZZ_CHECK(
          value < 0x80 || value == 0xF7,
          "a status byte sent in a system-exclusive message: " +
              rx11::fuzz::Hex(std::span(sysex).last(std::min<size_t>(sysex.size(), 8))));
    }
    if (value != 0xF7) return;
    after_f7.emplace_back();
    received = 0;
    if (in_sysex) {
      in_sysex = false;
      sent(sysex);
    }
  }

  std::vector<std::vector<uint8_t>> after_f7;
  size_t received = 0;         // bytes read since the last F7, real-time bytes left out
  size_t bytes_sent = 0;       // every byte sent to MIDI OUT
  std::vector<uint8_t> sysex;  // the system-exclusive message going, or the last one sent
  bool in_sysex = false;
  std::function<void(const std::vector<uint8_t>&)> sent;

 private:
  rx11::PortIo& inner_;
};

// The numbers of `text` where `pattern` has '#' (decimal digits as std::to_string writes them);
// none when it does not fit. With `prefix`, `text` may go on after the pattern.
std::optional<std::vector<size_t>> Match(std::string_view text, std::string_view pattern,
                                         bool prefix = false) {
  std::vector<size_t> numbers;
  size_t t = 0;
  for (char p : pattern) {
    if (p != '#') {
      if (t == text.size() || text[t] != p) return std::nullopt;
      ++t;
      continue;
    }
    const size_t first = t;
    while (t < text.size() && text[t] >= '0' && text[t] <= '9' && t - first < 9) ++t;
    if (t == first || (text[first] == '0' && t - first > 1)) return std::nullopt;
    numbers.push_back(std::stoul(std::string(text.substr(first, t - first))));
  }
  if (!prefix && t != text.size()) return std::nullopt;
  return numbers;
}

std::string RightTrimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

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

// Noise in which a quarter of the halves are whole dumps and another quarter dumps with one
// bit of their checksum flipped, as a capture from a noisy cable leaves them.
std::vector<uint8_t> NoiseWithDumps(uint8_t seed) {
  std::vector<uint8_t> bytes = Noise(kFileSize, seed);
  for (size_t bank = 0; bank < kBanks; ++bank) {
    for (size_t h = 0; h < 2; ++h) {
      const size_t choice = (seed + bank * 2 + h) % 4;
      if (choice > 1) continue;
      const Half& half = kHalves[h];
      uint8_t* dump = bytes.data() + bank * kRecord + half.offset;
      const size_t count = half.dump_size - 8;
      unsigned sum = 0;
      for (size_t i = 6; i + 2 < half.dump_size; ++i) {
        dump[i] &= 0x7F;
        sum += dump[i];
      }
      const uint8_t head[6] = {0xF0,
                               kYamaha,
                               static_cast<uint8_t>(bank & 0x0F),
                               kDumpForms[h].format,
                               static_cast<uint8_t>(count / 128),
                               static_cast<uint8_t>(count % 128)};
      std::copy(std::begin(head), std::end(head), dump);
      dump[half.dump_size - 2] = static_cast<uint8_t>((128 - sum % 128) % 128 ^ choice);
      dump[half.dump_size - 1] = 0xF7;
    }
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
      return NoiseWithDumps(seed);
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

int Verbose() {
  const char* level = std::getenv("RX11_FUZZ_VERBOSE");
  return level ? std::atoi(level) : 0;
}

std::optional<ino_t> Inode(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_ino;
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

// What a capture stores from the bytes `read` after its request: those that are not real-time
// bytes (F8-FF), in order, as many as fit.
std::vector<uint8_t> Captured(const std::vector<uint8_t>& read, size_t size) {
  std::vector<uint8_t> bytes;
  for (size_t j = 0; j < read.size() && bytes.size() < size; ++j) {
    if (read[j] < 0xF8) bytes.push_back(read[j]);
  }
  return bytes;
}

// Whether `saved` is what a capture could have stored from `read`: the bytes read in order,
// real-time bytes (F8-FF) among them left out, and FF for the rest once a key ended it.
bool FromCapture(std::span<const uint8_t> saved, const std::vector<uint8_t>& read) {
  const std::vector<uint8_t> bytes = Captured(read, saved.size());
  size_t i = 0;
  while (i < bytes.size() && bytes[i] == saved[i]) ++i;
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
        waiter_(clock_,
                [this](bool keys_too) {
                  CheckTransferLine();
                  return Release(keys_too);
                }),
        mpu_(midi_, clock_, waiter_),
        tap_(mpu_),
        pc_{console_, tap_, clock_, midi_.Name(), files_} {
    keys_.release = [this] { return Release(true); };
    keys_.taking = [this] { TakingKey(); };
    keys_.took = [this](uint8_t code) { TookKey(code); };
    tap_.sent = [this](const std::vector<uint8_t>& message) { Sent(message); };
  }

  void Go() {
    PrepareDirectory();
    std::optional<OtherInstance> other;
    if (kind_ == FileKind::kLocked) other.emplace(dir_);
    const size_t descriptors = OpenDescriptors();
    const uint8_t channel = seed_ % 16;
    std::string ending = "ended: Q";
    try {
      if (setup_ & 0x08) {
        rx11::MpuReset(pc_);
        rx11::DumpMenu(pc_, channel);
      } else {
        RX11_FUZZ_CHECK(rx11::RunRx11(pc_, channel) == 0, "Q ended with another status");
      }
      RX11_FUZZ_CHECK(OpenDescriptors() == descriptors, "a file left open after Q");
    } catch (const rx11::ProgramExit& e) {
      ending = "ended: " + std::to_string(e.status()) + " " + e.what();
      CheckEnding(e);
    } catch (const ScriptEnd&) {
      ending = "ended: the script ran out";
    }
    if (Verbose() > 0) Tell(ending);
    other.reset();
    CheckDirectory();
  }

  // For a person replaying an input: how the run ended (or where it is) and the screen.
  void Tell(const std::string& what) const {
    std::fprintf(stderr, "%s after %zu of %zu events, %zu captures\n", what.c_str(), next_,
                 events_.size(), tap_.after_f7.size());
    for (int row = 1; row <= rx11::Screen::kRows; ++row) {
      std::fprintf(stderr, "%2d|%s|\n", row, screen_.RowText(row).c_str());
    }
  }

 private:
  fs::path BankPath() const { return dir_ / "RX11.DAT"; }
  fs::path BackupPath() const { return dir_ / "RX11.DAT.bak"; }

  // RX11.DAT.bak is there once RX11.DAT was written (a write puts a new file in its place) and
  // holds the file as the run found it, whatever the run wrote after.
  void CheckBackup() const {
    const bool written = original_inode_ && Inode(BankPath()) != original_inode_;
    const bool kept = fs::exists(BackupPath());
    RX11_FUZZ_CHECK(kept == written,
                    written ? "RX11.DAT written, no RX11.DAT.bak" : "RX11.DAT.bak without a write");
    if (kept) {
      RX11_FUZZ_CHECK(ReadFile(BackupPath()) == original_,
                      "RX11.DAT.bak is not the file as it was");
    }
  }

  void PrepareDirectory() {
    original_ = BankFileBytes(kind_, seed_);
    if (kind_ == FileKind::kDirectory) fs::create_directory(BankPath());
    if (kind_ != FileKind::kMissing && kind_ != FileKind::kDirectory) {
      WriteFile(BankPath(), original_);
      original_inode_ = Inode(BankPath());
    }
  }

  bool Release(bool keys_too) {
    if (next_ == events_.size()) return false;
    Event& e = events_[next_];
    if (e.kind == Event::kKeys && !keys_too) return false;
    ++next_;
    midi_.held = e.kind == Event::kPause && (setup_ & 0x20) != 0;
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

  // A system-exclusive message the program sent. A dump must be whole, addressed to the
  // channel, and stored in a bank of the file as it is: the program sends nothing else.
  void Sent(const std::vector<uint8_t>& message) {
    if (message.size() < 4 || message[1] != kYamaha) return;
    const uint8_t device = message[2];
    if (device >> 4 == 1 || device >> 4 == 2) channel_ = device & 0x0F;
    if (device >> 4 == 2) capture_pending_ = true;
    if (device >> 4 != 0) return;
    const DumpForm* form = FormOf(message[3]);
    const std::string what = "a dump sent (" + std::to_string(message.size()) + " bytes, " +
                             rx11::fuzz::Hex(std::span(message).first(4)) + ")";
    RX11_FUZZ_CHECK(form && IsFramedDump(message, *form), what + " is not whole");
    RX11_FUZZ_CHECK(!IsDamaged(message, *form) || std::exchange(sent_damaged_, false),
                    what + " is damaged, and went without a Y");
    RX11_FUZZ_CHECK((device & 0x0F) == channel_,
                    what + " for channel " + std::to_string(channel_ + 1));
    RX11_FUZZ_CHECK(StoredBank(message, *form).has_value(), what + " is in no bank of RX11.DAT");
  }

  // The bank of RX11.DAT whose half holds `dump`, the device byte aside.
  std::optional<size_t> StoredBank(const std::vector<uint8_t>& dump, const DumpForm& form) const {
    const std::vector<uint8_t> file = ReadFile(BankPath());
    const size_t offset = form.half->offset;
    for (size_t bank = 0; bank < kBanks && (bank + 1) * kRecord <= file.size(); ++bank) {
      const uint8_t* stored = file.data() + bank * kRecord + offset;
      if (std::equal(dump.begin(), dump.begin() + 2, stored) &&
          std::equal(dump.begin() + 3, dump.end(), stored + 3) && stored[2] >> 4 == 0) {
        return bank;
      }
    }
    return std::nullopt;
  }

  // Row 12 as the program leaves it while it waits: a transfer's line tells the truth, and
  // none but those lines begins as they do.
  void CheckTransferLine() const {
    const std::string row = RightTrimmed(screen_.RowText(kTransferRow));
    const DumpForm* asked = RequestedForm();
    const auto fits = [&](const std::vector<size_t>& n) {
      return asked && n[1] == asked->size && n[0] <= tap_.received;
    };
    if (auto n = Match(row, "Received # of # bytes")) {
      RX11_FUZZ_CHECK(fits(*n), row);
    } else if (auto n = Match(row, "The reply stopped after # of # bytes. Q gives up.")) {
      RX11_FUZZ_CHECK(fits(*n) && (*n)[0] > 0, row);
    } else if (auto n = Match(row,
                              "No reply yet: check both MIDI cables and the RX11's channel "
                              "(#). Q gives up.")) {
      RX11_FUZZ_CHECK(asked && (*n)[0] == channel_ + 1u, row);
    } else if (auto n = Match(row, "Stopped after # of # bytes: the rest is FF.")) {
      RX11_FUZZ_CHECK(fits(*n) && (*n)[0] < (*n)[1], row);
    } else if (row.rfind("Warning: this is not a whole ", 0) == 0) {
      RX11_FUZZ_CHECK(
          asked && row == "Warning: this is not a whole " + std::string(asked->name) + ".", row);
    } else if (row.rfind("Warning: this ", 0) == 0) {
      RX11_FUZZ_CHECK(asked && row == "Warning: this " + std::string(asked->name) +
                                          " is damaged (its checksum is wrong).",
                      row);
    } else if (auto n = Match(row, "Sent # of # bytes")) {
      const std::vector<uint8_t>& m = tap_.sysex;
      const DumpForm* form =
          m.size() > 3 && m[1] == kYamaha && m[2] >> 4 == 0 ? FormOf(m[3]) : nullptr;
      RX11_FUZZ_CHECK(form && (*n)[1] == form->size && (*n)[0] <= m.size(),
                      row + " after " + std::to_string(m.size()));
    } else {
      for (const char* start : {"Received", "The reply", "No reply", "Stopped", "Sent "}) {
        RX11_FUZZ_CHECK(row.rfind(start, 0) != 0, "row 12: " + row);
      }
    }
  }

  // The dump the last request asked for.
  const DumpForm* RequestedForm() const {
    const std::vector<uint8_t>& m = tap_.sysex;
    if (m.size() != 5 || m[1] != kYamaha || m[2] >> 4 != 2) return nullptr;
    return FormOf(m[3]);
  }

  // The program takes a key: once a capture is over, row 12 says how it ended; a refusal to
  // send (row 11) names a half that is not a whole dump, and nothing went since the last key.
  void TakingKey() {
    if (Verbose() > 1) Tell("taking a key");
    if (capture_pending_) CheckCaptureEnd();
    capture_pending_ = false;
    CheckRefusal();
    asking_ = CheckQuestion();
    sent_at_key_ = tap_.bytes_sent;
  }

  // The answer to the question before a damaged half goes: Y sends it; an extended key is
  // taken whole, its scan code no answer.
  void TookKey(uint8_t code) {
    if (std::exchange(extended_, false)) return;
    if (!std::exchange(asking_, false)) return;
    sent_damaged_ = code == 'Y' || code == 'y';
    extended_ = code == 0;
  }

  void CheckCaptureEnd() const {
    const DumpForm* form = RequestedForm();
    RX11_FUZZ_CHECK(form != nullptr, "no request before a capture");
    const std::string row = RightTrimmed(screen_.RowText(kTransferRow));
    const size_t got = tap_.received;
    const std::vector<uint8_t> captured = Captured(tap_.after_f7.back(), form->size);
    std::string expected;
    if (got < form->size) {
      expected = "Stopped after " + std::to_string(got) + " of " + std::to_string(form->size) +
                 " bytes: the rest is FF.";
    } else if (!IsFramedDump(captured, *form)) {
      expected = "Warning: this is not a whole " + std::string(form->name) + ".";
    } else if (!IsWholeDump(captured, *form)) {
      expected =
          "Warning: this " + std::string(form->name) + " is damaged (its checksum is wrong).";
    }
    RX11_FUZZ_CHECK(got <= form->size && row == expected,
                    "after " + std::to_string(got) + " bytes row 12 shows '" + row + "'");
  }

  void CheckRefusal() const {
    const std::string row = screen_.RowText(kMessageRow);
    for (const DumpForm& form : kDumpForms) {
      const auto n = Match(
          row, "Bank # holds no whole " + std::string(form.name) + ": nothing sent. Press a key.",
          true);
      if (!n) continue;
      const size_t bank = (*n)[0];
      RX11_FUZZ_CHECK(tap_.bytes_sent == sent_at_key_, "sent before refusing: " + row);
      const std::vector<uint8_t> file = ReadFile(BankPath());
      RX11_FUZZ_CHECK(bank < kBanks && (bank + 1) * kRecord <= file.size(), row);
      const std::span<const uint8_t> half(file.data() + bank * kRecord + form.half->offset,
                                          form.size);
      RX11_FUZZ_CHECK(!IsFramedDump(half, form), "a dump refused: " + row);
    }
  }

  // Whether row 11 asks whether to send a damaged half: only of one that is damaged, before
  // anything of it went.
  bool CheckQuestion() const {
    const std::string row = screen_.RowText(kMessageRow);
    for (const DumpForm& form : kDumpForms) {
      const auto n = Match(
          row, "Bank # holds a damaged " + std::string(form.name) + ". Send it anyway (Y/N)? ",
          true);
      if (!n) continue;
      const size_t bank = (*n)[0];
      RX11_FUZZ_CHECK(tap_.bytes_sent == sent_at_key_, "sent before asking: " + row);
      const std::vector<uint8_t> file = ReadFile(BankPath());
      RX11_FUZZ_CHECK(bank < kBanks && (bank + 1) * kRecord <= file.size(), row);
      const std::span<const uint8_t> half(file.data() + bank * kRecord + form.half->offset,
                                          form.size);
      RX11_FUZZ_CHECK(IsDamaged(half, form), "asked of a half that is not damaged: " + row);
      return true;
    }
    return false;
  }

  void CheckDirectory() {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename();
      RX11_FUZZ_CHECK(name == "RX11.DAT" || name == "RX11.DAT.lock" || name == "RX11.DAT.bak",
                      "left behind: " + name);
    }
    CheckBackup();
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
  std::optional<ino_t> original_inode_;
  uint8_t channel_ = 0;           // of the last parameter change or dump request sent
  bool capture_pending_ = false;  // a dump request went: the next key taken follows its capture
  size_t sent_at_key_ = 0;        // bytes sent when the program last took a key
  bool asking_ = false;           // row 11 asks whether to send a damaged half
  bool extended_ = false;         // the answer was an extended key: its scan code comes next
  bool sent_damaged_ = false;     // the answer was Y: the damaged half may go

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
