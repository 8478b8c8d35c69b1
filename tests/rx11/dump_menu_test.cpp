#include "rx11/dump_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mpu_uart/mpu_uart.h"
#include "platform/mpu401/mpu401.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_console.h"
#include "platform/program_exit.h"
#include "support/bank_rig.h"
#include "support/fakes.h"
#include "support/screen_checks.h"

namespace rx11 {
namespace {

using testing::DescribedBanks;
using testing::FakeClock;
using testing::FakeWaiter;
using testing::FaultyFileSystem;
using testing::Half;
using testing::Hex;
using testing::Row;
using testing::ScriptedInstrument;
using testing::ScriptExhausted;
using testing::SetDescription;
using testing::TempDir;

// A keyboard with two kinds of keys: those typed ahead, which wait in the buffer (and end a
// dump capture), and answers, which the user types only when the program waits for a key.
// The screen is noted each time an answer is taken, as the user saw it.
class PromptedKeyboard final : public Keyboard {
 public:
  explicit PromptedKeyboard(const Screen& screen) : screen_(screen) {}

  void TypeAhead(std::string_view keys) {
    for (char c : keys) ahead_.push_back(static_cast<uint8_t>(c));
  }
  // Returns the index of the answer's first key, for Seen().
  size_t Answer(std::string_view keys) {
    const size_t first = answered_ + answers_.size();
    for (char c : keys) answers_.push_back(static_cast<int>(static_cast<uint8_t>(c)));
    return first;
  }
  // Ctrl-C pressed when the program next waits for a key.
  void AnswerBreak() { answers_.push_back(kBreak); }
  void Break() { break_ = true; }

  // Screen row `row` as it was when answer key `index` was taken.
  std::string Seen(size_t index, int row) const { return seen_.at(index).at(row - 1); }

  bool KeyWaiting() override { return !ahead_.empty(); }
  uint8_t NextKey() override {
    if (!ahead_.empty()) {
      const uint8_t code = ahead_.front();
      ahead_.pop_front();
      return code;
    }
    if (answers_.empty()) throw ScriptExhausted("the program waits for a key the script lacks");
    Note();
    const int code = answers_.front();
    answers_.pop_front();
    ++answered_;
    if (code == kBreak) {
      break_ = true;
      return 0;
    }
    return static_cast<uint8_t>(code);
  }
  bool TakeBreak() override { return std::exchange(break_, false); }
  void Flush() override { ahead_.clear(); }

 private:
  static constexpr int kBreak = -1;
  void Note() {
    std::array<std::string, Screen::kRows> rows;
    for (int r = 1; r <= Screen::kRows; ++r) rows[r - 1] = screen_.RowText(r);
    seen_.push_back(rows);
  }

  const Screen& screen_;
  std::deque<uint8_t> ahead_;
  std::deque<int> answers_;
  size_t answered_ = 0;
  bool break_ = false;
  std::vector<std::array<std::string, Screen::kRows>> seen_;
};

// A dump as the instrument sends it: F0 43 0n TYPE, data bytes (seven bits, never FE), F7.
std::vector<uint8_t> Dump(size_t size, uint8_t type, uint8_t seed) {
  std::vector<uint8_t> dump(size);
  for (size_t i = 0; i < size; ++i) dump[i] = static_cast<uint8_t>((i * 5 + seed) & 0x7F);
  dump[0] = 0xF0;
  dump[1] = 0x43;
  dump[2] = 0x00;
  dump[3] = type;
  dump[size - 1] = 0xF7;
  return dump;
}

// `real_time` before every `every`th byte of `dump` from byte 10 on, as MIDI lets it stand
// inside a system-exclusive message: an instrument's active sensing (FE), a sequencer's clock
// (F8) merged into the cable.
std::vector<uint8_t> WithRealTime(const std::vector<uint8_t>& dump, uint8_t real_time,
                                  size_t every) {
  std::vector<uint8_t> wire;
  for (size_t i = 0; i < dump.size(); ++i) {
    if (i % every == 10) wire.push_back(real_time);
    wire.push_back(dump[i]);
  }
  return wire;
}

std::vector<uint8_t> WithActiveSensing(const std::vector<uint8_t>& dump) {
  return WithRealTime(dump, 0xFE, 1000);
}

const std::vector<uint8_t> kPatternReply = Dump(8210, 0x7E, 3);
const std::vector<uint8_t> kParamReply = Dump(196, 0x0B, 9);

// The bytes of RX11.DAT after `half` of `bank` is stored with `dump` and `desc`.
std::vector<uint8_t> Stored(std::vector<uint8_t> file, uint8_t bank, Half half,
                            const std::vector<uint8_t>& dump, std::string_view desc) {
  std::copy(dump.begin(), dump.end(),
            file.begin() +
                static_cast<std::ptrdiff_t>(bank * kBankRecordSize + testing::DumpOffset(half)));
  SetDescription(file, bank, half, desc);
  return file;
}

std::vector<uint8_t> BreakMessage(uint8_t channel) {
  return {0xF0, 0x43, static_cast<uint8_t>(0x10 + channel), 0x03, 0x7E, 0x00, 0xF7};
}

// The menu on a PC whose instrument answers dump requests, over RX11.DAT in a temp dir.
struct DumpRig {
  explicit DumpRig(const std::vector<uint8_t>& file = DescribedBanks()) {
    if (!file.empty()) dir.WriteFile("RX11.DAT", file);
    instrument.on_send = [this](uint8_t) { AnswerRequests(); };
  }
  std::vector<uint8_t> File() const { return dir.ReadFile("RX11.DAT"); }

  // What was sent after the break message that entering the menu sends.
  std::vector<uint8_t> SentAfterBreak(uint8_t channel) const {
    const std::vector<uint8_t> brk = BreakMessage(channel);
    EXPECT_GE(instrument.sent.size(), brk.size());
    EXPECT_TRUE(std::equal(brk.begin(), brk.end(), instrument.sent.begin()));
    return {instrument.sent.begin() + static_cast<std::ptrdiff_t>(brk.size()),
            instrument.sent.end()};
  }

  void AnswerRequests() {
    const std::vector<uint8_t>& s = instrument.sent;
    if (s.size() < 5) return;
    const uint8_t* last = s.data() + s.size() - 5;
    if (last[0] != 0xF0 || last[1] != 0x43 || (last[2] & 0xF0) != 0x20 || last[4] != 0xF7) {
      return;
    }
    if (!answer) return;
    if (last[3] == 0x7E) instrument.Reply(on_wire(kPatternReply));
    if (last[3] == 0x0B) instrument.Reply(on_wire(kParamReply));
  }

  // Runs the menu on an interface in UART mode, as start-up leaves it; returns the exit status it
  // ended the program with, or -1 when it returned.
  int Run(uint8_t channel = 0) {
    try {
      MpuReset(pc);
      DumpMenu(pc, channel);
      return -1;
    } catch (const ProgramExit& e) {
      message = e.what();
      return e.status();
    }
  }

  TempDir dir;
  PosixFileSystem real{dir.path()};
  FaultyFileSystem files{real};
  Screen screen;
  PromptedKeyboard keyboard{screen};
  TextConsole console{screen, keyboard};
  FakeClock clock;
  ScriptedInstrument instrument;
  FakeWaiter waiter{clock};
  Mpu401 mpu{instrument, clock, waiter};
  Pc pc{console, mpu, clock, "scripted", files};
  bool answer = true;
  // What a reply looks like on the cable.
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> on_wire = WithActiveSensing;
  std::string message;
};

bool Wrote(const FaultyFileSystem& files) {
  return std::find_if(files.calls.begin(), files.calls.end(), [](const std::string& c) {
           return c.rfind("write", 0) == 0;
         }) != files.calls.end();
}

TEST(DumpMenu, QAtOnceSendsTheBreakOpensAndClosesTheFileAndWritesNothing) {
  DumpRig d;
  const size_t q = d.keyboard.Answer("q");
  EXPECT_EQ(d.Run(4), -1);
  EXPECT_EQ(Hex(d.instrument.sent), Hex(BreakMessage(4)));
  EXPECT_EQ(d.files.calls,
            (std::vector<std::string>{"open RX11.DAT", "open-or-create RX11.DAT.lock", "lock",
                                      "close", "open RX11.DAT", "close", "close"}));
  EXPECT_EQ(d.File(), DescribedBanks());
  const char* menu[] = {"",
                        "System Exclusive Data Transfer Menu:",
                        "",
                        "1. Send Pattern/Song Data Dump to RX11",
                        "2. Save Pattern/Song Data Dump to Disk",
                        "3. Send Parameter Data Dump to RX11",
                        "4. Save Parameter Data Dump to Disk",
                        "",
                        "Select 1-4, Q to Quit : "};
  for (int row = 1; row <= 9; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(d.keyboard.Seen(q, row), Row(menu[row - 1]));
  }
}

TEST(DumpMenu, AMissingFileEndsTheProgramWithErrorTwoAfterTheBreak) {
  DumpRig d(std::vector<uint8_t>{});
  EXPECT_EQ(d.Run(2), 2);
  EXPECT_EQ(d.message, "Runtime error 002 at 0001:0000.");
  EXPECT_EQ(Hex(d.instrument.sent), Hex(BreakMessage(2)));
}

TEST(DumpMenu, SendingABankReaddressesTheDumpToTheChannelAndLeavesTheFileAlone) {
  struct Case {
    const char* item;
    char bank;
    Half half;
    uint8_t stored;  // the third byte in the file
    uint8_t channel;
    uint8_t sent;
    const char* message;
  };
  const Case cases[] = {
      {"1", '2', Half::kPatternSong, 0x00, 2, 0x02, "Sending Pattern/Song Data Dump to RX11"},
      {"1", '3', Half::kPatternSong, 0x02, 2, 0x02, "Sending Pattern/Song Data Dump to RX11"},
      {"1", '0', Half::kPatternSong, 0x05, 15, 0x0F, "Sending Pattern/Song Data Dump to RX11"},
      {"3", '6', Half::kParameter, 0x00, 2, 0x02, "Sending Parameter Data Dump to RX11"},
      {"3", '9', Half::kParameter, 0x31, 0, 0x30, "Sending Parameter Data Dump to RX11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("item ") + c.item + " bank " + c.bank);
    std::vector<uint8_t> file = DescribedBanks();
    const uint8_t bank = static_cast<uint8_t>(c.bank - '0');
    const size_t at = bank * kBankRecordSize + testing::DumpOffset(c.half);
    file[at + 2] = c.stored;
    DumpRig d(file);
    std::string row11;  // as the dump goes out
    d.instrument.on_send = [&](uint8_t) { row11 = d.screen.RowText(11); };
    d.keyboard.Answer(c.item);
    d.keyboard.Answer(std::string(1, c.bank));
    d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(c.channel), -1);
    EXPECT_EQ(row11, Row(c.message));
    std::vector<uint8_t> expected(
        file.begin() + static_cast<std::ptrdiff_t>(at),
        file.begin() + static_cast<std::ptrdiff_t>(at + testing::DumpSizeOf(c.half)));
    expected[2] = c.sent;
    EXPECT_EQ(Hex(d.SentAfterBreak(c.channel)), Hex(expected));
    EXPECT_EQ(d.File(), file);
    EXPECT_FALSE(Wrote(d.files));
  }
}

TEST(DumpMenu, QAtTheBankListSendsNothing) {
  for (const char* item : {"1", "3"}) {
    SCOPED_TRACE(item);
    DumpRig d;
    d.keyboard.Answer(item);
    d.keyboard.Answer("q");
    d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(), -1);
    EXPECT_EQ(d.SentAfterBreak(0), std::vector<uint8_t>{});
  }
}

struct SaveCase {
  const char* item;
  Half half;
  char bank;
  const std::vector<uint8_t>* reply;
  uint8_t request_type;
  const char* loading;
};

const SaveCase kSaves[] = {
    {"2", Half::kPatternSong, '3', &kPatternReply, 0x7E,
     "Loading Pattern/Song Data Dump from RX11"},
    {"4", Half::kParameter, '6', &kParamReply, 0x0B, "Loading Parameter Data Dump from RX11"},
};

TEST(DumpMenu, SavingIntoAnEmptyBankAsksNoQuestionAndStoresTheDumpWithoutActiveSensing) {
  for (const SaveCase& c : kSaves) {
    SCOPED_TRACE(c.item);
    DumpRig d;
    d.keyboard.Answer(c.item);
    const size_t bank_key = d.keyboard.Answer(std::string(1, c.bank));
    const size_t desc_key = d.keyboard.Answer("Saved today\r");
    d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(5), -1);
    EXPECT_EQ(Hex(d.SentAfterBreak(5)), Hex({0xF0, 0x43, 0x25, c.request_type, 0xF7}));
    EXPECT_EQ(d.keyboard.Seen(bank_key, 11), Row(c.loading));
    EXPECT_EQ(d.keyboard.Seen(desc_key, 11),
              Row("Enter Data Bank Description (Up to 25 Characters) : "));
    const uint8_t bank = static_cast<uint8_t>(c.bank - '0');
    EXPECT_EQ(d.File(), Stored(DescribedBanks(), bank, c.half, *c.reply, "Saved today"));
  }
}

TEST(DumpMenu, RealTimeBytesInsideTheReplyAreLeftOutOfTheStoredDump) {
  for (int real_time = 0xF8; real_time <= 0xFF; ++real_time) {
    for (const SaveCase& c : kSaves) {
      SCOPED_TRACE(Hex({static_cast<uint8_t>(real_time)}) + " in item " + c.item);
      DumpRig d;
      d.on_wire = [real_time](const std::vector<uint8_t>& dump) {
        return WithRealTime(dump, static_cast<uint8_t>(real_time), 400);
      };
      d.keyboard.Answer(c.item);
      d.keyboard.Answer(std::string(1, c.bank));
      d.keyboard.Answer("Clocked\r");
      d.keyboard.Answer("q");
      EXPECT_EQ(d.Run(), -1);
      const uint8_t bank = static_cast<uint8_t>(c.bank - '0');
      EXPECT_EQ(d.File(), Stored(DescribedBanks(), bank, c.half, *c.reply, "Clocked"));
    }
  }
}

TEST(DumpMenu, SavingIntoAnOccupiedBankAsksBeforeOverwriting) {
  struct Case {
    const SaveCase& save;
    char bank;
    const char* answer;  // keys at the question
    bool overwrite;
  };
  const Case cases[] = {
      {kSaves[0], '7', "y", true},
      {kSaves[0], '7', "qxN", false},
      {kSaves[1], '2', "Y", true},
      {kSaves[1], '2', "n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.save.item) + " answer " + c.answer);
    DumpRig d;
    const uint8_t bank = static_cast<uint8_t>(c.bank - '0');
    const std::string desc =
        (c.save.half == Half::kPatternSong ? "Song " : "Kit ") + std::to_string(bank);
    d.keyboard.Answer(c.save.item);
    d.keyboard.Answer(std::string(1, c.bank));
    const size_t question = d.keyboard.Answer(c.answer);
    const size_t next = d.keyboard.Answer(c.overwrite ? "New\r" : "q");
    if (c.overwrite) d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(), -1);
    const std::string asked =
        "Do You Wish to Overwrite Data Bank #" + std::to_string(bank) + " [" + desc + "] (Y/N) ?";
    EXPECT_EQ(d.keyboard.Seen(question, 11), Row(asked));
    if (c.overwrite) {
      EXPECT_EQ(d.keyboard.Seen(next, 11), Row(asked));  // the Y is not shown
      EXPECT_EQ(d.keyboard.Seen(next, 13),
                Row("Enter Data Bank Description (Up to 25 Characters) : "));
      EXPECT_EQ(d.File(), Stored(DescribedBanks(), bank, c.save.half, *c.save.reply, "New"));
    } else {
      EXPECT_EQ(d.File(), DescribedBanks());
      EXPECT_FALSE(Wrote(d.files));
    }
  }
}

TEST(DumpMenu, ADescriptionKeepsItsFirstTwentyFiveCharacters) {
  DumpRig d;
  d.keyboard.Answer("2");
  d.keyboard.Answer("3");
  d.keyboard.Answer(std::string("abcdefghijklmnopqrstuvwxyz0123") + "\r");
  d.keyboard.Answer("q");
  EXPECT_EQ(d.Run(), -1);
  EXPECT_EQ(d.File(), Stored(DescribedBanks(), 3, Half::kPatternSong, kPatternReply,
                             "abcdefghijklmnopqrstuvwxy"));
}

TEST(DumpMenu, AnEmptyDescriptionStoresTheDumpAndLeavesTheHalfEmpty) {
  DumpRig d;
  d.keyboard.Answer("4");
  d.keyboard.Answer("1");
  d.keyboard.Answer("y");
  d.keyboard.Answer("\r");
  d.keyboard.Answer("4");
  d.keyboard.Answer("1");
  const size_t second = d.keyboard.Answer("Again\r");  // no question this time
  d.keyboard.Answer("q");
  EXPECT_EQ(d.Run(), -1);
  EXPECT_EQ(d.keyboard.Seen(second, 11),
            Row("Enter Data Bank Description (Up to 25 Characters) : "));
  std::vector<uint8_t> expected = Stored(DescribedBanks(), 1, Half::kParameter, kParamReply, "");
  SetDescription(expected, 1, Half::kParameter, "Again");
  EXPECT_EQ(d.File(), expected);
}

TEST(DumpMenu, AKeyDuringTheCaptureEndsItWithFfAndChoosesTheBank) {
  DumpRig d;
  d.answer = false;
  const std::vector<uint8_t> part(kPatternReply.begin(), kPatternReply.begin() + 100);
  bool replied = false;
  d.instrument.on_send = [&](uint8_t byte) {
    if (byte == 0xF7 && d.instrument.sent.size() > 7 && !replied) {
      d.instrument.Reply(part);
      replied = true;
    }
  };
  bool typed = false;
  d.waiter.on_park = [&] {
    if (!replied || typed || d.instrument.Unread() != 0) return;
    d.keyboard.TypeAhead("3");
    typed = true;
  };
  d.keyboard.Answer("2");
  d.keyboard.Answer("Part\r");
  d.keyboard.Answer("q");
  EXPECT_EQ(d.Run(), -1);
  std::vector<uint8_t> captured = part;
  captured.resize(8210, 0xFF);
  EXPECT_EQ(d.File(), Stored(DescribedBanks(), 3, Half::kPatternSong, captured, "Part"));
}

TEST(DumpMenu, QAtTheBankListAfterACaptureWritesNothing) {
  for (const SaveCase& c : kSaves) {
    SCOPED_TRACE(c.item);
    DumpRig d;
    d.keyboard.Answer(c.item);
    d.keyboard.Answer("q");
    d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(), -1);
    EXPECT_EQ(d.File(), DescribedBanks());
    EXPECT_FALSE(Wrote(d.files));
  }
}

TEST(DumpMenu, CtrlCDuringASaveWritesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // then Ctrl-C at the next key
    bool during_capture;
  };
  const Case cases[] = {
      {"during the capture", {"2"}, true},
      {"at the bank list", {"2"}, false},
      {"at the question", {"4", "2"}, false},
      {"in the description", {"2", "3", "Half a desc"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DumpRig d;
    for (const std::string& a : c.answers) d.keyboard.Answer(a);
    if (c.during_capture) {
      d.answer = false;
      d.waiter.on_park = [&] {
        if (d.instrument.sent.size() == 12) d.keyboard.Break();  // the break, the request
      };
    } else {
      d.keyboard.AnswerBreak();
    }
    EXPECT_EQ(d.Run(), 255);
    if (c.during_capture) {
      EXPECT_EQ(d.screen.RowText(11), Row("Loading Pattern/Song Data Dump from RX11"));
      EXPECT_EQ(d.screen.RowText(12), Row("^C"));
    }
    EXPECT_EQ(d.File(), DescribedBanks());
    EXPECT_FALSE(Wrote(d.files));
  }
}

TEST(DumpMenu, AShortFileEndsTheProgramAtTheBankListAfterTheWholeCapture) {
  std::vector<uint8_t> file = DescribedBanks();
  file.resize(9 * kBankRecordSize);
  DumpRig d(file);
  d.keyboard.Answer("2");
  EXPECT_EQ(d.Run(), 100);
  EXPECT_EQ(d.message, "Runtime error 100 at 0003:0009.");
  EXPECT_EQ(d.instrument.Unread(), 0u);
  EXPECT_EQ(d.File(), file);
}

}  // namespace
}  // namespace rx11
