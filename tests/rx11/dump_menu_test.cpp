/*
 * Drives the dump menu from start to end with scripted keys, a scripted instrument, a fake clock
 * and a real file in a temporary directory. A test queues its answers, may replace the hooks that
 * run as a byte is sent or the program waits, and then calls Run. Afterwards it compares three
 * things: the bytes the instrument was sent, the screen rows as they stood when a given key was
 * taken, and the contents of the bank file. Hooks and answers must be in place before Run, which
 * returns only when the menu has ended.
 */
#include "rx11/dump_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mpu_uart/mpu_uart.h"
#include "platform/pc/port_io.h"
#include "platform/pc/screen.h"
#include "platform/program_exit.h"
#include "rx11/frames.h"
#include "support/bank_rig.h"
#include "support/fakes.h"
#include "support/screen_checks.h"

namespace rx11 {
namespace {

using testing::DescribedBanks;
using testing::FakeWaiter;
using testing::FaultyFileSystem;
using testing::Half;
using testing::Hex;
using testing::Row;
using testing::ScriptedInstrument;
using testing::ScriptedKeyboard;
using testing::SetDescription;

// A dump as the instrument sends it: F0 43 0n TYPE, the count of data bytes in two bytes, data
// bytes (seven bits), the checksum they need, F7.
std::vector<uint8_t> Dump(size_t size, uint8_t type, uint8_t seed) {
  std::vector<uint8_t> dump(size);
  // The mask keeps every filler byte below 80h, so none can be taken for a status byte. The seed
  // makes the two replies differ from each other.
  for (size_t i = 0; i < size; ++i) dump[i] = static_cast<uint8_t>((i * 5 + seed) & 0x7F);
  dump[0] = 0xF0;
  dump[1] = 0x43;
  dump[2] = 0x00;
  dump[3] = type;
  // The count leaves out eight bytes: six of header, the checksum and F7. For 8210 bytes it is
  // 8202, sent as 40h 0Ah; for 196 it is 188, sent as 01h 3Ch.
  dump[4] = static_cast<uint8_t>((size - 8) >> 7);
  dump[5] = static_cast<uint8_t>((size - 8) & 0x7F);
  // The checksum is taken once the header and the data are in place, since a later change to the
  // data would make it wrong.
  dump[size - 2] = message::NeededChecksum(dump);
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
    // The remainder is 10 at bytes 10, 10 + every and so on, so `every` must be more than 10 for
    // anything to be inserted. The extra bytes come on top of the dump's own and make the wire
    // longer than the dump.
    if (i % every == 10) wire.push_back(real_time);
    wire.push_back(dump[i]);
  }
  return wire;
}

std::vector<uint8_t> WithActiveSensing(const std::vector<uint8_t>& dump) {
  // With a step of 1000 the pattern reply gets nine extra bytes, before bytes 10, 1010 and on to
  // 8010, and the parameter reply gets one, before byte 10.
  return WithRealTime(dump, 0xFE, 1000);
}

const std::vector<uint8_t> kPatternReply = Dump(8210, 0x7E, 3);
const std::vector<uint8_t> kParamReply = Dump(196, 0x0B, 9);

// The bytes of RX11.DAT after `half` of `bank` is stored with `dump` and `desc`.
std::vector<uint8_t> Stored(std::vector<uint8_t> file, uint8_t bank, Half half,
                            const std::vector<uint8_t>& dump, std::string_view desc) {
  // Only this half's dump and description change, so comparing the whole file with the result also
  // shows that the other half and the other banks were left alone.
  std::copy(dump.begin(), dump.end(),
            file.begin() +
                static_cast<std::ptrdiff_t>(bank * kBankRecordSize + testing::DumpOffset(half)));
  SetDescription(file, bank, half, desc);
  return file;
}

std::vector<uint8_t> BreakMessage(uint8_t channel) {
  // The channel, 0 to 15, goes in the low four bits of the third byte: channel 4 gives 14h. The
  // message is seven bytes long, a length the tests below count on to tell it from what follows.
  return {0xF0, 0x43, static_cast<uint8_t>(0x10 + channel), 0x03, 0x7E, 0x00, 0xF7};
}

// The interface's ports, every write to them noted: "command FF", "data F0".
class NotedPorts final : public PortIo {
 public:
  // Holds a reference, so the ports given must outlive this object.
  explicit NotedPorts(PortIo& ports) : ports_(ports) {}
  uint8_t In(uint16_t port) override { return ports_.In(port); }
  void Out(uint16_t port, uint8_t value) override {
    // A write to any port but 331h is noted as data. The note is made before the write is passed
    // on, so the list keeps the order in which the program wrote.
    writes.push_back((port == 0x331 ? "command " : "data ") + Hex({value}));
    ports_.Out(port, value);
  }

  std::vector<std::string> writes;

 private:
  PortIo& ports_;
};

// The menu over RX11.DAT in a temporary directory, on a PC whose instrument answers dump
// requests while `answer` holds, its port writes noted.
struct DumpRig : testing::BankRig {
  explicit DumpRig(const std::vector<uint8_t>& file = DescribedBanks()) : BankRig(file) {
    // The hook runs after each byte sent and holds a pointer to this rig, so the rig must stay
    // where it was built. A test that sets on_send itself takes the automatic answers away, and
    // has to call AnswerRequests or reply on its own.
    instrument.on_send = [this](uint8_t) { AnswerRequests(); };
  }

  // What was sent after the break message that entering the menu sends.
  std::vector<uint8_t> SentAfterBreak(uint8_t channel) const {
    const std::vector<uint8_t> brk = BreakMessage(channel);
    EXPECT_GE(instrument.sent.size(), brk.size());
    EXPECT_TRUE(std::equal(brk.begin(), brk.end(), instrument.sent.begin()));
    // Skips the seven bytes of the break message, so an empty result means that the menu sent
    // nothing else.
    return {instrument.sent.begin() + static_cast<std::ptrdiff_t>(brk.size()),
            instrument.sent.end()};
  }

  void AnswerRequests() {
    const std::vector<uint8_t>& s = instrument.sent;
    if (s.size() < 5) return;
    // Looks at the last five bytes on each call, so a request is recognised exactly when its F7
    // goes out. The break message also ends in F7 but does not match, since its last five bytes
    // begin with its third byte, not F0.
    const uint8_t* last = s.data() + s.size() - 5;
    if (last[0] != 0xF0 || last[1] != 0x43 || (last[2] & 0xF0) != 0x20 || last[4] != 0xF7) {
      return;
    }
    // A test that clears `answer` gets silence, and can then send a reply of its own making at a
    // time of its own choosing.
    if (!answer) return;
    // The request's type byte picks the reply. Its channel is not looked at, so the reply is the
    // same whichever channel the menu was given.
    if (last[3] == 0x7E) instrument.Reply(on_wire(kPatternReply));
    if (last[3] == 0x0B) instrument.Reply(on_wire(kParamReply));
  }

  // Runs the menu on an interface in UART mode, as start-up leaves it; returns the exit status it
  // ended the program with, or -1 when it returned.
  int Run(uint8_t channel = 0) {
    try {
      MpuReset(pc);
      // Drops the writes of the reset just made, so that the list begins with what the menu itself
      // writes.
      ports.writes.clear();
      DumpMenu(pc, channel);
      return -1;
    } catch (const ProgramExit& e) {
      message = e.what();
      return e.status();
    }
  }

  // The order of these members matters: `pc` is built from `ports`, and `ports` from the rig in
  // the base class, so each must be built before the one that refers to it.
  NotedPorts ports{rig.mpu};
  Pc pc{rig.console, ports, rig.clock, "scripted", files};
  Screen& screen = rig.screen;
  ScriptedKeyboard& keyboard = rig.keyboard;
  ScriptedInstrument& instrument = rig.instrument;
  FakeWaiter& waiter = rig.waiter;
  bool answer = true;
  // What a reply looks like on the cable.
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> on_wire = WithActiveSensing;
  std::string message;
};

bool Wrote(const FaultyFileSystem& files) {
  // A call counts when its text begins with "write", whatever its size, so this also finds a write
  // to a temporary or a backup file, which comparing RX11.DAT alone would miss.
  return std::find_if(files.calls.begin(), files.calls.end(), [](const std::string& c) {
           return c.rfind("write", 0) == 0;
         }) != files.calls.end();
}

TEST(DumpMenu, QAtOnceSendsTheBreakOpensAndClosesTheFileAndWritesNothing) {
  DumpRig d;
  const size_t q = d.keyboard.Answer("q");
  EXPECT_EQ(d.Run(4), -1);
  EXPECT_EQ(Hex(d.instrument.sent), Hex(BreakMessage(4)));
  // The whole list is compared, so one extra call, such as a read or a write, fails the test. The
  // file is opened, locked and checked even though no item is chosen.
  EXPECT_EQ(d.files.calls,
            (std::vector<std::string>{"open RX11.DAT", "lock", "follow RX11.DAT", "inspect-open",
                                      "resolve RX11.DAT", "can-change .", "close"}));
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
  // Screen rows count from 1 and the array from 0. Rows are taken as they stood when the Q was
  // read, because the screen may change afterwards.
  for (int row = 1; row <= 9; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(d.keyboard.Seen(q, row), Row(menu[row - 1]));
  }
}

TEST(DumpMenu, AMissingFileEndsTheProgramWithErrorTwoAfterTheBreak) {
  DumpRig d(std::vector<uint8_t>{});
  EXPECT_EQ(d.Run(2), 2);
  EXPECT_EQ(d.message, "Runtime error 002 at 0001:0000.");
  // The break message is in the instrument's hands although the file could not be opened, which
  // shows that it is sent before the open.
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
  // The stored channels differ from the one asked for in all but the second case, so a dump sent
  // as it stands would be caught. Channel 15 gives 0Fh, the highest value the low four bits hold.
  const Case cases[] = {
      {"1", '2', Half::kPatternSong, 0x00, 2, 0x02, "Sending Pattern/Song Data Dump to RX11"},
      {"1", '3', Half::kPatternSong, 0x02, 2, 0x02, "Sending Pattern/Song Data Dump to RX11"},
      {"1", '0', Half::kPatternSong, 0x05, 15, 0x0F, "Sending Pattern/Song Data Dump to RX11"},
      {"3", '6', Half::kParameter, 0x00, 2, 0x02, "Sending Parameter Data Dump to RX11"},
      {"3", '9', Half::kParameter, 0x0A, 0, 0x00, "Sending Parameter Data Dump to RX11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("item ") + c.item + " bank " + c.bank);
    std::vector<uint8_t> file = DescribedBanks();
    const uint8_t bank = static_cast<uint8_t>(c.bank - '0');
    const size_t at = bank * kBankRecordSize + testing::DumpOffset(c.half);
    testing::SetWholeDump(file, bank, c.half, c.stored);
    DumpRig d(file);
    std::string row11;  // as the dump goes out
    // The row is read while bytes go out, since the menu is drawn again after the send and the
    // message would be gone by the end of Run.
    d.instrument.on_send = [&](uint8_t) { row11 = d.screen.RowText(11); };
    d.keyboard.Answer(c.item);
    d.keyboard.Answer(std::string(1, c.bank));
    d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(c.channel), -1);
    EXPECT_EQ(row11, Row(c.message));
    std::vector<uint8_t> expected(
        file.begin() + static_cast<std::ptrdiff_t>(at),
        file.begin() + static_cast<std::ptrdiff_t>(at + testing::DumpSizeOf(c.half)));
    // Just the third byte differs from the file. The checksum goes out as it is stored, so giving
    // the dump another channel must not change it.
    expected[2] = c.sent;
    EXPECT_EQ(Hex(d.SentAfterBreak(c.channel)), Hex(expected));
    EXPECT_EQ(d.File(), file);
    EXPECT_FALSE(Wrote(d.files));
  }
}

// One way to save a half: the menu item, a bank whose half is empty in DescribedBanks, the reply
// expected in the file, the type byte of the request and the text of row 11 during the capture.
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
    // The request carries the channel in the low four bits of its third byte: channel 5 gives 25h.
    EXPECT_EQ(Hex(d.SentAfterBreak(5)), Hex({0xF0, 0x43, 0x25, c.request_type, 0xF7}));
    // The loading line is still on row 11 when the bank key is taken, so the bank list leaves that
    // row alone.
    EXPECT_EQ(d.keyboard.Seen(bank_key, 11), Row(c.loading));
    EXPECT_EQ(d.keyboard.Seen(desc_key, 11),
              Row("Enter Data Bank Description (Up to 25 Characters) : "));
    const uint8_t bank = static_cast<uint8_t>(c.bank - '0');
    // The reply came with FE bytes in it, while the expected file holds the plain dump, so a
    // single one left in would shift the bytes after it and fail the comparison.
    EXPECT_EQ(d.File(), Stored(DescribedBanks(), bank, c.half, *c.reply, "Saved today"));
  }
}

TEST(DumpMenu, RealTimeBytesInsideTheReplyAreLeftOutOfTheStoredDump) {
  // The counter is an int because a uint8_t would go from FFh back to 0 and the loop would not
  // end.
  for (int real_time = 0xF8; real_time <= 0xFF; ++real_time) {
    for (const SaveCase& c : kSaves) {
      SCOPED_TRACE(Hex({static_cast<uint8_t>(real_time)}) + " in item " + c.item);
      DumpRig d;
      d.on_wire = [real_time](const std::vector<uint8_t>& dump) {
        // At a step of 400 the pattern reply gets 21 extra bytes and the parameter reply one,
        // before byte 10.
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
    std::string desc;    // stored in the bank's half
    const char* answer;  // keys at the question
    bool overwrite;
  };
  const Case cases[] = {
      {kSaves[0], '7', "Song 7", "y", true},
      {kSaves[0], '7', "Song 7", "qxN", false},
      // Q and other keys are not answers: a Q taken as no would leave the Y to the menu.
      {kSaves[0], '7', "Song 7", "q3Y", true},
      {kSaves[1], '2', "Kit 2", "Y", true},
      {kSaves[1], '2', "Kit 2", "n", false},
      {kSaves[1], '2', "Kit 2", "Q\ry", true},
      // One character is a description.
      {kSaves[0], '5', "X", "y", true},
      {kSaves[1], '8', "K", "N", false},
      // Bytes from the file are shown, never acted on.
      {kSaves[0], '4', "a\rb\nc\a\bd", "Y", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.save.item) + " bank " + c.bank + " answer " + c.answer);
    const uint8_t bank = static_cast<uint8_t>(c.bank - '0');
    // The description goes into the file before the rig is built, as the rig is given its bank
    // file when it is made.
    std::vector<uint8_t> file = DescribedBanks();
    SetDescription(file, bank, c.save.half, c.desc);
    DumpRig d(file);
    d.keyboard.Answer(c.save.item);
    d.keyboard.Answer(std::string(1, c.bank));
    const size_t question = d.keyboard.Answer(c.answer);
    // After a yes the next keys are the description, and after a no the menu is back and takes the
    // Q. The script must follow the same path as the program, or keys would go to the wrong
    // prompt.
    const size_t next = d.keyboard.Answer(c.overwrite ? "New\r" : "q");
    if (c.overwrite) d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(), -1);
    const std::string asked =
        "Do You Wish to Overwrite Data Bank #" + std::to_string(bank) + " [" + c.desc + "] (Y/N) ?";
    EXPECT_EQ(d.keyboard.Seen(question, 11), Row(asked));
    // One description holds a bell character, 07h. It must show as a character on the screen and
    // not sound.
    EXPECT_EQ(d.screen.TakeBells(), 0);
    if (c.overwrite) {
      EXPECT_EQ(d.keyboard.Seen(next, 11), Row(asked));  // the Y is not shown
      // The prompt goes on row 13, not row 11 as for an empty bank, because the question stays in
      // view on row 11.
      EXPECT_EQ(d.keyboard.Seen(next, 13),
                Row("Enter Data Bank Description (Up to 25 Characters) : "));
      EXPECT_EQ(d.File(), Stored(file, bank, c.save.half, *c.save.reply, "New"));
    } else {
      EXPECT_EQ(d.File(), file);
      EXPECT_FALSE(Wrote(d.files));
    }
  }
}

TEST(DumpMenu, ADescriptionKeepsItsFirstTwentyFiveCharacters) {
  DumpRig d;
  d.keyboard.Answer("2");
  d.keyboard.Answer("3");
  // Thirty characters are typed, "a" to "z" and then four digits. The 25th is "y", so "z" and the
  // digits are dropped.
  d.keyboard.Answer(std::string("abcdefghijklmnopqrstuvwxyz0123") + "\r");
  d.keyboard.Answer("q");
  EXPECT_EQ(d.Run(), -1);
  EXPECT_EQ(d.File(), Stored(DescribedBanks(), 3, Half::kPatternSong, kPatternReply,
                             "abcdefghijklmnopqrstuvwxy"));
}

// A reset drops whatever still waits at the interface, a reply to an abandoned request say, so
// that the capture starts with the reply to this one.
TEST(DumpMenu, ASaveResetsTheInterfaceBeforeItSendsTheRequest) {
  for (const SaveCase& c : kSaves) {
    SCOPED_TRACE(c.item);
    DumpRig d;
    d.keyboard.Answer(c.item);
    // The first Q leaves the bank list and the second leaves the menu. The request has gone out by
    // then, so no dump needs to be stored.
    d.keyboard.Answer("q");
    d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(1), -1);
    // A reset written while the interface is still in UART mode may go unacknowledged and be
    // written again: a run of resets counts as one.
    std::vector<std::string> writes;
    for (const std::string& w : d.ports.writes) {
      // Only a repeated reset is folded. A repeated data byte is kept, since dropping one would
      // hide a byte sent twice.
      if (w != "command FF" || writes.empty() || writes.back() != w) writes.push_back(w);
    }
    std::vector<std::string> expected;
    for (uint8_t byte : BreakMessage(1)) expected.push_back("data " + Hex({byte}));
    // FF resets the interface and 3F puts it back in UART mode. The request must come after both:
    // a reset drops what waits, and the bytes of the request need UART mode to reach the cable.
    expected.push_back("command FF");
    expected.push_back("command 3F");
    for (uint8_t byte :
         {uint8_t{0xF0}, uint8_t{0x43}, uint8_t{0x21}, c.request_type, uint8_t{0xF7}}) {
      expected.push_back("data " + Hex({byte}));
    }
    EXPECT_EQ(writes, expected);
  }
}

TEST(DumpMenu, AnEmptyDescriptionStoresTheDumpAndLeavesTheHalfEmpty) {
  DumpRig d;
  d.keyboard.Answer("4");
  d.keyboard.Answer("1");
  // Bank 1 holds a description at first, so this answers the overwrite question. The empty
  // description then stored marks the half as empty, and the second save goes straight to the
  // prompt.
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
  // The expected file goes through the same two steps as the real one, first the empty description
  // and then "Again".
  SetDescription(expected, 1, Half::kParameter, "Again");
  EXPECT_EQ(d.File(), expected);
}

TEST(DumpMenu, AKeyDuringTheCaptureEndsItWithFfAndChoosesTheBank) {
  DumpRig d;
  d.answer = false;
  const std::vector<uint8_t> part(kPatternReply.begin(), kPatternReply.begin() + 100);
  bool replied = false;
  d.instrument.on_send = [&](uint8_t byte) {
    // The break message also ends in F7, at a length of exactly seven, so a longer length picks
    // out the F7 of the request.
    if (byte == 0xF7 && d.instrument.sent.size() > 7 && !replied) {
      d.instrument.Reply(part);
      replied = true;
    }
  };
  bool typed = false;
  d.waiter.on_park = [&] {
    // The key is held back until all 100 bytes have been read, as an earlier key would cut the
    // capture short and leave more FF in the file. `typed` keeps it from being pressed a second
    // time.
    if (!replied || typed || d.instrument.Unread() != 0) return;
    d.keyboard.Type("3");
    typed = true;
  };
  // No answer is queued for the bank list: the "3" that ends the capture is also the choice of
  // bank. Bank 3 is empty in this half, so the description comes next, with no question.
  d.keyboard.Answer("2");
  d.keyboard.Answer("Part\r");
  d.keyboard.Answer("q");
  EXPECT_EQ(d.Run(), -1);
  std::vector<uint8_t> captured = part;
  // The half keeps its full size: 100 bytes of the reply, then 8110 bytes of FF.
  captured.resize(8210, 0xFF);
  EXPECT_EQ(d.File(), Stored(DescribedBanks(), 3, Half::kPatternSong, captured, "Part"));
}

TEST(DumpMenu, QAtTheBankListEndsTheItemWithNothingMoreSentOrWritten) {
  struct Case {
    const char* item;
    const char* sent;  // after the break
  };
  // Items 2 and 4 capture before they show the bank list, so their request has already gone out
  // when Q is pressed. Items 1 and 3 wait for a bank and have sent nothing.
  const Case cases[] = {{"1", ""}, {"2", "F0 43 20 7E F7"}, {"3", ""}, {"4", "F0 43 20 0B F7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    DumpRig d;
    d.keyboard.Answer(c.item);
    d.keyboard.Answer("q");
    d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(), -1);
    EXPECT_EQ(Hex(d.SentAfterBreak(0)), c.sent);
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
        // Twelve bytes are the seven of the break message and the five of the request, so the
        // program is now waiting for a reply that does not come.
        if (d.instrument.sent.size() == 12) d.keyboard.Break();  // the break, the request
      };
    } else {
      d.keyboard.AnswerBreak();
    }
    EXPECT_EQ(d.Run(), 255);
    if (c.during_capture) {
      EXPECT_EQ(d.screen.RowText(11), Row("Loading Pattern/Song Data Dump from RX11"));
      // The "^C" goes on the row below the loading line, where the count of the transfer would
      // stand.
      EXPECT_EQ(d.screen.RowText(12), Row("^C"));
    }
    EXPECT_EQ(d.File(), DescribedBanks());
    EXPECT_FALSE(Wrote(d.files));
  }
}

// Whether some row of the screen shows `text` as answer key `key` is taken.
bool ShownAt(const ScriptedKeyboard& keyboard, size_t key, std::string_view text) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    if (keyboard.Seen(key, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// A program that takes no lock puts another bank file under the name while a save goes on:
// the bank list, the question and the record the save changes are of that file, and the save
// goes into it; put there while the user types, its bank is asked about anew.
TEST(DumpMenu, ASaveIntoAFileMovedInAsksOfThatFileAndWritesIntoIt) {
  enum When { kCapture, kBankList, kDescription };
  struct Case {
    const char* name;
    When when;
    const char* answer;  // at the question of the file moved in
  };
  const Case cases[] = {
      {"during the capture, overwritten", kCapture, "y"},
      {"during the capture, kept", kCapture, "n"},
      {"at the bank list", kBankList, "y"},
      {"while the description is typed, overwritten", kDescription, "y"},
      {"while the description is typed, kept", kDescription, "n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> theirs = DescribedBanks();
    SetDescription(theirs, 3, Half::kPatternSong, "Theirs 3");  // empty in the menu's file
    DumpRig d;
    const auto move_in = [&] {
      d.dir.WriteFile("theirs", theirs);
      // The rename puts a different file under the name, while the menu's open handle and its lock
      // stay on the old one. Writing over the old file in place would not test this.
      std::filesystem::rename(d.dir.PathOf("theirs"), d.dir.PathOf("RX11.DAT"));
    };
    d.keyboard.Answer("2");
    const size_t bank_key = d.keyboard.Answer("3");
    size_t question = 0;
    // The question comes before the description when the file moves in early, and after it when
    // the file moves in while the description is typed, so the answers are queued in a different
    // order.
    if (c.when != kDescription) question = d.keyboard.Answer(c.answer);
    // Answer gives the number of the first key, so adding 3 gives that of the Enter that ends
    // "New". When the early question is answered "n", these four keys go to the menu, which starts
    // nothing with them.
    const size_t desc_end = d.keyboard.Answer("New\r") + 3;
    if (c.when == kDescription) question = d.keyboard.Answer(c.answer);
    d.keyboard.Answer("q");
    if (c.when == kCapture) {
      d.instrument.on_send = [&](uint8_t byte) {
        // This hook replaces the one that answers requests, so it calls AnswerRequests itself.
        // Without that the capture would get no reply.
        d.AnswerRequests();
        if (byte == 0xF7 && d.instrument.sent.size() == 12) move_in();  // the break, the request
      };
    }
    d.keyboard.on_answer = [&](size_t key) {
      if ((c.when == kBankList && key == bank_key) || (c.when == kDescription && key == desc_end)) {
        move_in();
      }
    };
    EXPECT_EQ(d.Run(), -1);
    if (c.when == kCapture) {
      // The list was drawn after the move, so it must show the new file's description.
      EXPECT_TRUE(ShownAt(d.keyboard, bank_key, "Theirs 3"));
    }
    EXPECT_EQ(d.keyboard.Seen(question, 11),
              Row("Do You Wish to Overwrite Data Bank #3 [Theirs 3] (Y/N) ?"));
    if (c.answer[0] == 'y') {
      EXPECT_EQ(d.File(), Stored(theirs, 3, Half::kPatternSong, kPatternReply, "New"));
      // The backup holds the file that was moved in, as it was before this save, and not the one
      // the menu opened first.
      EXPECT_EQ(d.dir.ReadFile("RX11.DAT.bak"), theirs);
    } else {
      EXPECT_EQ(d.File(), theirs);
      EXPECT_FALSE(Wrote(d.files));
    }
    // No key may be left over: one that is would mean a prompt was skipped.
    EXPECT_EQ(d.keyboard.Pending(), 0u);
  }
}

TEST(DumpMenu, AShortFileEndsTheProgramAtTheBankListAfterTheWholeCapture) {
  std::vector<uint8_t> file = DescribedBanks();
  // Nine records hold banks 0 to 8, so reading bank 9 for the list runs past the end of the file
  // and gives error 100.
  file.resize(9 * kBankRecordSize);
  DumpRig d(file);
  d.keyboard.Answer("2");
  EXPECT_EQ(d.Run(), 100);
  EXPECT_EQ(d.message, "Runtime error 100 at 0003:0009.");
  // Nothing is left unread, so the error did not cut the capture short. One answer is enough, as
  // the program ends before it asks for a bank.
  EXPECT_EQ(d.instrument.Unread(), 0u);
  EXPECT_EQ(d.File(), file);
}

// What row 12 says during a capture, and what it keeps once the capture is over. The reply
// comes in timed parts: each is `bytes` of the parameter reply, due `after` the request.
TEST(DumpMenuTransferLine, TellsOfSilenceAndCountsAsTheReplyComes) {
  struct Part {
    std::chrono::milliseconds after;
    size_t bytes;
  };
  struct Case {
    std::string name;
    std::vector<Part> parts;
    // Row 12 when the waiter parks at these times after the request.
    std::vector<std::pair<std::chrono::milliseconds, std::string>> rows;
    std::string at_bank_list;
  };
  using namespace std::chrono_literals;
  // The parts of each reply add up to 196 bytes. Silence is timed from the last byte received: in
  // the last case bytes arrive at 4 s, so the line counts again at 4.5 s and speaks of a stop at
  // 7.5 s. Channel 5 is shown as 6, the way the user counts.
  const Case cases[] = {
      {"a reply at once", {{0ms, 196}}, {}, ""},
      {"a reply after 5 s",
       {{5000ms, 196}},
       {{2500ms, ""},
        {3500ms, "No reply yet: check both MIDI cables and the RX11's channel (6). Q gives up."}},
       ""},
      {"a reply that pauses and goes on",
       {{0ms, 100}, {4000ms, 96}},
       {{500ms, "Received 100 of 196 bytes"},
        {3500ms, "The reply stopped after 100 of 196 bytes. Q gives up."}},
       ""},
      {"a count that comes back with the bytes",
       {{0ms, 100}, {4000ms, 50}, {9000ms, 46}},
       {{3500ms, "The reply stopped after 100 of 196 bytes. Q gives up."},
        {4500ms, "Received 150 of 196 bytes"},
        {7500ms, "The reply stopped after 150 of 196 bytes. Q gives up."}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DumpRig d;
    d.answer = false;
    std::optional<Time> asked;
    size_t sent = 0;
    d.instrument.on_send = [&](uint8_t byte) {
      if (byte == 0xF7 && d.instrument.sent.size() > 7 && !asked) asked = d.rig.clock.Now();
    };
    std::map<std::chrono::milliseconds, std::string> seen;
    // Runs at each wait and at each byte received. It adds up every part that is due and sends
    // just the bytes not sent yet, so calling it often does no harm.
    auto deliver = [&] {
      if (!asked) return;
      const auto since = d.rig.clock.Now() - *asked;
      size_t due = 0;
      for (const Part& p : c.parts) {
        if (since >= p.after) due += p.bytes;
      }
      for (; sent < due; ++sent) d.instrument.Reply(kParamReply[sent]);
      for (const auto& [at, text] : c.rows) {
        // Keeps the first view of row 12 at or after the given time, since the clock may not stop
        // exactly on it.
        if (since >= at && !seen.contains(at)) seen[at] = d.screen.RowText(12);
      }
    };
    d.waiter.on_park = deliver;
    d.instrument.on_receive = [&](size_t) { deliver(); };
    d.keyboard.Answer("4");
    const size_t bank_answer = d.keyboard.Answer("6");  // its parameter half is empty
    d.keyboard.Answer("Kit\r");
    d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(5), -1);
    for (const auto& [at, text] : c.rows) {
      SCOPED_TRACE(at.count());
      EXPECT_EQ(seen[at], Row(text));
    }
    // A complete, undamaged reply leaves row 12 blank at the bank list, so no count or warning
    // from the capture stays behind.
    EXPECT_EQ(d.keyboard.Seen(bank_answer, 12), Row(c.at_bank_list));
  }
}

TEST(DumpMenuTransferLine, KeepsWhatAStoppedOrDamagedCaptureHoldsInView) {
  // A byte of 80h or more inside the data breaks the frame, so the dump is not whole. A flipped
  // low bit keeps the frame and spoils just the checksum, and so does a changed count byte. The
  // warnings differ accordingly.
  std::vector<uint8_t> not_whole = kParamReply;
  not_whole[50] = 0x90;
  std::vector<uint8_t> flipped = kParamReply;
  flipped[50] ^= 0x01;
  std::vector<uint8_t> miscounted = kParamReply;
  miscounted[5] ^= 0x01;
  struct Case {
    std::string name;
    std::vector<uint8_t> reply;
    bool stop;  // a key when the reply is in
    std::string line;
  };
  const Case cases[] = {
      {"stopped", std::vector<uint8_t>(kParamReply.begin(), kParamReply.begin() + 60), true,
       "Stopped after 60 of 196 bytes: the rest is FF."},
      {"stopped at once", {}, true, "Stopped after 0 of 196 bytes: the rest is FF."},
      {"a status byte inside", not_whole, false,
       "Warning: this is not a whole Parameter Data Dump."},
      {"a data bit flipped", flipped, false,
       "Warning: this Parameter Data Dump is damaged (its checksum is wrong)."},
      {"a count byte changed", miscounted, false,
       "Warning: this Parameter Data Dump is damaged (its checksum is wrong)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DumpRig d;
    d.answer = false;
    bool replied = false;
    d.instrument.on_send = [&](uint8_t byte) {
      if (byte == 0xF7 && d.instrument.sent.size() > 7 && !replied) {
        d.instrument.Reply(c.reply);
        replied = true;
      }
    };
    d.waiter.on_park = [&] {
      // The key waits until every byte of the reply has been read, so the line gives the full
      // number: 60, or 0 when the reply is empty.
      if (replied && c.stop && d.instrument.Unread() == 0 && d.keyboard.Pending() == 0) {
        d.keyboard.Type("6");  // bank 6: its parameter half is not empty
      }
    };
    d.keyboard.Answer("4");
    if (!c.stop) d.keyboard.Answer("6");
    const size_t question = d.keyboard.Answer("y");
    const size_t description = d.keyboard.Answer("Kit\r");
    d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(), -1);
    EXPECT_EQ(d.keyboard.Seen(question, 12), Row(c.line)) << "at the overwrite question";
    EXPECT_EQ(d.keyboard.Seen(description, 12), Row(c.line)) << "at the description";
  }
}

TEST(DumpMenuTransferLine, AHalfThatIsNotAWholeDumpIsNeverSent) {
  struct Case {
    std::string name;
    const char* item;
    Half half;
    std::function<void(std::vector<uint8_t>&, size_t at, size_t size)> make;
    const char* refusal;
  };
  const Case cases[] = {
      {"an empty bank", "1", Half::kPatternSong,
       [](auto& f, size_t at, size_t size) { std::fill_n(f.begin() + at, size, 0x00); },
       "Bank 4 holds no whole Pattern/Song Data Dump: nothing sent. Press a key."},
      {"a capture stopped at once", "3", Half::kParameter,
       [](auto& f, size_t at, size_t size) { std::fill_n(f.begin() + at, size, 0xFF); },
       "Bank 4 holds no whole Parameter Data Dump: nothing sent. Press a key."},
      {"a status byte inside", "3", Half::kParameter,
       [](auto& f, size_t at, size_t) { f[at + 77] = 0xC5; },
       "Bank 4 holds no whole Parameter Data Dump: nothing sent. Press a key."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = DescribedBanks();
    // The half is made whole first, so what `make` does to it is the one reason for the refusal.
    testing::SetWholeDump(file, 4, c.half, 0x00);
    c.make(file, 4 * kBankRecordSize + testing::DumpOffset(c.half), testing::DumpSizeOf(c.half));
    DumpRig d(file);
    d.keyboard.Answer(c.item);
    d.keyboard.Answer("4");
    // Any key closes the refusal. The menu is then drawn again, and the next key is taken there.
    const size_t key = d.keyboard.Answer("x");
    const size_t menu = d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(), -1);
    EXPECT_EQ(d.keyboard.Seen(key, 11), Row(c.refusal));
    EXPECT_EQ(d.keyboard.Seen(menu, 9), Row("Select 1-4, Q to Quit : "));
    EXPECT_EQ(d.SentAfterBreak(0), std::vector<uint8_t>{});
    EXPECT_EQ(d.File(), file);
  }
}

// A damaged half is safe to send (its frame holds), so the user decides, on row 11.
TEST(DumpMenuTransferLine, ADamagedHalfIsSentOnlyWhenTheUserSaysYes) {
  struct Case {
    std::string name;
    const char* item;
    Half half;
    size_t damaged_at;        // the byte of the dump flipped in its low bit
    std::string_view answer;  // the keys taken at the question
    bool sent;
    const char* question;
  };
  constexpr const char* kPatternQuestion =
      "Bank 4 holds a damaged Pattern/Song Data Dump. Send it anyway (Y/N)? ";
  constexpr const char* kParamQuestion =
      "Bank 4 holds a damaged Parameter Data Dump. Send it anyway (Y/N)? ";
  const Case cases[] = {
      {"Y", "3", Half::kParameter, 100, "Y", true, kParamQuestion},
      {"y, count bytes wrong", "1", Half::kPatternSong, 5, "y", true, kPatternQuestion},
      {"N", "3", Half::kParameter, 100, "N", false, kParamQuestion},
      {"another key", "1", Half::kPatternSong, 4000, "x", false, kPatternQuestion},
      // Alt-M: 0 then scan code 32h, which is also the menu's item 2 (a capture).
      {"an extended key", "3", Half::kParameter, 100, std::string_view("\0\x32", 2), false,
       kParamQuestion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = DescribedBanks();
    testing::SetWholeDump(file, 4, c.half, 0x00);
    const size_t at = 4 * kBankRecordSize + testing::DumpOffset(c.half);
    // Flipping the low bit keeps a data byte below 80h, so the frame still holds and the half
    // counts as damaged, not as broken.
    file[at + c.damaged_at] ^= 0x01;
    DumpRig d(file);
    d.keyboard.Answer(c.item);
    d.keyboard.Answer("4");
    const size_t question = d.keyboard.Answer(c.answer);
    const size_t menu = d.keyboard.Answer("q");
    EXPECT_EQ(d.Run(7), -1);
    EXPECT_EQ(d.keyboard.Seen(question, 11), Row(c.question));
    EXPECT_EQ(d.keyboard.Seen(menu, 9), Row("Select 1-4, Q to Quit : "));
    // Stays empty when the user does not say yes, so a single byte sent would fail the comparison.
    // After a yes the damaged byte goes out as stored, and only the channel is changed.
    std::vector<uint8_t> expected;
    if (c.sent) {
      expected.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + testing::DumpSizeOf(c.half)));
      expected[2] = 0x07;
    }
    EXPECT_EQ(Hex(d.SentAfterBreak(7)), Hex(expected));
    EXPECT_EQ(d.File(), file);
  }
}

TEST(DumpMenuTransferLine, ASendCountsItsBytesUpToTheLast) {
  std::vector<uint8_t> file = DescribedBanks();
  testing::SetWholeDump(file, 2, Half::kParameter, 0x00);
  DumpRig d(file);
  std::vector<std::string> rows;
  d.instrument.on_send = [&](uint8_t) {
    // Each byte takes one millisecond on the fake clock, so the time between two updates of the
    // line can be counted in bytes.
    d.rig.clock.Advance(std::chrono::milliseconds(1));
    rows.push_back(d.screen.RowText(12));
  };
  d.keyboard.Answer("3");
  d.keyboard.Answer("2");
  d.keyboard.Answer("q");
  EXPECT_EQ(d.Run(), -1);
  // The hook also ran for the seven bytes of the break message, so the dump's first byte is at
  // index 7. Each row is read as a byte goes, before that byte is counted.
  ASSERT_EQ(rows.size(), 7u + 196u);
  EXPECT_EQ(rows[7], Row("")) << "as the first byte goes";
  EXPECT_EQ(rows[8], Row("Sent 1 of 196 bytes"));
  EXPECT_EQ(rows[7 + 100], Row("Sent 1 of 196 bytes")) << "a tenth of a second apart";
  // The first count is written after byte 1 and the next one 100 ms later, after byte 101. It is
  // first seen as byte 102 goes, at index 108.
  EXPECT_EQ(rows[7 + 101], Row("Sent 101 of 196 bytes"));
  EXPECT_EQ(d.screen.RowText(12), Row("")) << "the menu drawn again";
}

// The count of the last byte is written at once, however soon after the one before: Ctrl-C
// pressed as the last byte goes ends the program at that write (every write looks for it
// first, and "^C" goes where the write would have), not at the menu drawn again.
TEST(DumpMenuTransferLine, TheLastCountIsWrittenBeforeTheMenuIsDrawnAgain) {
  std::vector<uint8_t> file = DescribedBanks();
  testing::SetWholeDump(file, 2, Half::kParameter, 0x00);
  DumpRig d(file);
  size_t sent = 0;
  d.instrument.on_send = [&](uint8_t) {
    d.rig.clock.Advance(std::chrono::milliseconds(1));
    // Byte 203 is the last one of the dump. By the clock the next count after 101 would be due at
    // byte 201, which does not exist, so only the write made for the last byte can meet the
    // Ctrl-C.
    if (++sent == 7 + 196) d.keyboard.Break();
  };
  d.keyboard.Answer("3");
  d.keyboard.Answer("2");
  EXPECT_EQ(d.Run(), 255);
  EXPECT_EQ(d.screen.RowText(11).substr(0, 35), "Sending Parameter Data Dump to RX11");
  // The "^C" has taken the place of the first two letters of "Sent 101", the last count written
  // before it. Had the menu been drawn first, this row would not hold the old count.
  EXPECT_EQ(d.screen.RowText(12).substr(0, 8), "^Cnt 101");
}

}  // namespace
}  // namespace rx11
