#include "rx11/dump_menu.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/prompts.h"
#include "mpu_uart/mpu_uart.h"
#include "rx11/bank_file.h"
#include "rx11/bank_lists.h"
#include "rx11/menu_screen.h"
#include "rx11/messages.h"
#include "rx11/transfer_line.h"

namespace rx11 {
namespace {

using message::Dump;

using BankSelector = void (*)(Pc&, bool&, BankFile&, uint8_t&, BankRecord&);

// An instrument that sends nothing for this long gets a hint on the screen: a cable in the
// wrong socket or the wrong channel looks the same as a reply still to come.
constexpr Duration kSilenceHint = std::chrono::seconds(3);

// What the menu needs to know of one kind of dump.
struct DumpKind {
  Dump dump;
  BankSelector select;
  std::string_view sending;
  std::string_view loading;
  std::string_view name;  // "Pattern/Song Data Dump"
  std::span<uint8_t> (*field)(BankRecord&);
  Description& (*desc)(BankRecord&);
};

std::span<uint8_t> PatternField(BankRecord& rec) {
  return rec.PatternDump;
}
std::span<uint8_t> ParamField(BankRecord& rec) {
  return rec.ParamDump;
}

constexpr DumpKind kPatternSong = {Dump::kPatternSong,
                                   SelectPatternBank,
                                   "Sending Pattern/Song Data Dump to RX11",
                                   "Loading Pattern/Song Data Dump from RX11",
                                   "Pattern/Song Data Dump",
                                   PatternField,
                                   PatternDescOf};
constexpr DumpKind kParameter = {Dump::kParameter,
                                 SelectParameterBank,
                                 "Sending Parameter Data Dump to RX11",
                                 "Loading Parameter Data Dump from RX11",
                                 "Parameter Data Dump",
                                 ParamField,
                                 ParamDescOf};

constexpr std::array<std::string_view, 4> kItems = {
    "1. Send Pattern/Song Data Dump to RX11",
    "2. Save Pattern/Song Data Dump to Disk",
    "3. Send Parameter Data Dump to RX11",
    "4. Save Parameter Data Dump to Disk",
};

// Everything the menu holds while it runs.
struct DumpMenuState {
  uint8_t channel = 0;
  BankFile file;
  BankRecord rec;
  std::array<uint8_t, message::kPatternSongDumpSize> pattern_capture;
  std::array<uint8_t, message::kParameterDumpSize> param_capture;
  bool quit = false;
  uint8_t bank = 0;
};

std::span<uint8_t> CaptureOf(DumpMenuState& m, const DumpKind& kind) {
  if (kind.dump == Dump::kPatternSong) return m.pattern_capture;
  return m.param_capture;
}

void DrawMenu(TextConsole& con) {
  DrawMenuScreen(con, "System Exclusive Data Transfer Menu:", "", kItems,
                 "Select 1-4, Q to Quit : ");
}

// "Bank 3 holds " on the message row, where what it holds follows.
void WriteBankHolds(TextConsole& con, uint8_t bank) {
  con.GotoXY(1, kMessageRow);
  con.Write("Bank ");
  con.Write(static_cast<long>(bank));
  con.Write(" holds ");
}

// A half that is not a whole dump (an empty bank, a capture a key cut short, bytes from
// elsewhere) is never sent: its FF bytes would be System Resets, its stray status bytes notes
// and program changes.
void RefuseToSend(TextConsole& con, uint8_t bank, const DumpKind& kind) {
  WriteBankHolds(con, bank);
  con.Write("no whole ");
  con.Write(kind.name);
  con.Write(": nothing sent. Press a key.");
  con.ReadKey();
}

// A damaged half (a byte changed on the way in, the frame intact) is safe to send, every byte
// between F0 and F7 being data, but the instrument would hold what it does not check: the
// user says. Any key but Y sends nothing; an extended key is taken whole, so that its scan
// code is no choice at the menu.
bool ConfirmDamagedSend(TextConsole& con, uint8_t bank, const DumpKind& kind) {
  WriteBankHolds(con, bank);
  con.Write("a damaged ");
  con.Write(kind.name);
  con.Write(". Send it anyway (Y/N)? ");
  const uint8_t key = con.ReadKey();
  if (key == 0) con.ReadKey();
  return UpperCase(static_cast<char>(key)) == 'Y';
}

// The stored dump goes out readdressed to the menu's channel; the file keeps what it holds.
void SendDump(Pc& pc, DumpMenuState& m, const DumpKind& kind) {
  FollowBankFile(pc, m.file);
  kind.select(pc, m.quit, m.file, m.bank, m.rec);
  if (m.quit) return;
  pc.console.WriteLn(kind.sending);
  ReadBank(pc, m.file, m.bank, m.rec);
  std::span<uint8_t> dump = kind.field(m.rec);
  const message::DumpState state = message::StateOfDump(dump, kind.dump);
  if (state == message::DumpState::kNotWhole) {
    RefuseToSend(pc.console, m.bank, kind);
    return;
  }
  if (state == message::DumpState::kDamaged && !ConfirmDamagedSend(pc.console, m.bank, kind)) {
    return;
  }
  dump[message::kDeviceByte] =
      message::ReaddressedDeviceByte(dump[message::kDeviceByte], m.channel);
  TransferCount count{"Sent", dump.size()};
  for (size_t i = 0; i < dump.size(); ++i) {
    MpuSend(pc, dump[i]);
    ShowCount(pc, count, i + 1, i + 1 == dump.size());
  }
}

// Row 12 while no byte comes: before the first byte the instrument may not have heard the
// request at all.
void ShowSilence(Pc& pc, size_t got, size_t total, uint8_t channel) {
  if (got == 0) {
    ShowTransferLine(pc.console, "No reply yet: check both MIDI cables and the RX11's channel (" +
                                     std::to_string(channel + 1) + "). Q gives up.");
    return;
  }
  ShowTransferLine(pc.console, "The reply stopped after " + std::to_string(got) + " of " +
                                   std::to_string(total) + " bytes. Q gives up.");
}

// What row 12 keeps once the capture is over, so that the user picks the bank and answers the
// overwrite question with it in view: how a key cut it short, that it is not a whole dump, or
// that it is damaged.
void ShowCaptureEnd(TextConsole& con, std::span<const uint8_t> got, size_t stopped_at,
                    const DumpKind& kind) {
  const message::DumpState state = message::StateOfDump(got, kind.dump);
  if (stopped_at < got.size()) {
    ShowTransferLine(con, "Stopped after " + std::to_string(stopped_at) + " of " +
                              std::to_string(got.size()) + " bytes: the rest is FF.");
  } else if (state == message::DumpState::kNotWhole) {
    ShowTransferLine(con, "Warning: this is not a whole " + std::string(kind.name) + ".");
  } else if (state == message::DumpState::kDamaged) {
    ShowTransferLine(
        con, "Warning: this " + std::string(kind.name) + " is damaged (its checksum is wrong).");
  } else {
    ClearTransferLine(con);
  }
}

// A key ends the capture: it stays waiting, for the bank list to read. The rest of the buffer
// is FF, the byte the receive gives for a key, which no dump holds, so that what is stored
// shows where the capture stopped.
void Capture(Pc& pc, std::span<uint8_t> into, const DumpKind& kind, uint8_t channel) {
  TransferCount count{"Received", into.size()};
  std::optional<Time> hint_at = pc.clock.Now() + kSilenceHint;
  size_t i = 0;
  while (i < into.size()) {
    const std::optional<Time> count_at = i > 0 ? CountDue(count, i) : std::nullopt;
    const int16_t byte = MpuReceiveBy(pc, EarlierOf(hint_at, count_at));
    if (byte == kMpuNothingYet) {
      if (hint_at && pc.clock.Now() >= *hint_at) {
        ShowSilence(pc, i, into.size(), channel);
        hint_at.reset();
      } else {
        ShowCount(pc, count, i, true);
      }
      continue;
    }
    if (byte == kMpuKeyWaiting) {
      std::fill(into.begin() + static_cast<std::ptrdiff_t>(i), into.end(), uint8_t{0xFF});
      break;
    }
    into[i++] = static_cast<uint8_t>(byte);
    ShowCount(pc, count, i);
    hint_at = pc.clock.Now() + kSilenceHint;
  }
  ShowCaptureEnd(pc.console, into, i, kind);
}

char ReadYesNo(TextConsole& con) {
  for (;;) {
    const char key = UpperCase(static_cast<char>(con.ReadKey()));
    if (key == 'Y' || key == 'N') return key;
  }
}

// Whether the user lets `desc`, the bank's half that is not empty, be overwritten.
bool ConfirmOverwrite(TextConsole& con, uint8_t bank, const Description& desc) {
  con.GotoXY(1, kMessageRow);
  con.Write("Do You Wish to Overwrite Data Bank #");
  con.Write(static_cast<long>(bank));
  con.Write(" [");
  con.WriteGlyphs(ShownText(desc));
  con.Write("] (Y/N) ?");
  const char answer = ReadYesNo(con);
  con.WriteLn();
  con.WriteLn();
  return answer == 'Y';
}

// Reads the chosen bank of the file the name leads to now and, where its half is not empty,
// asks before it is overwritten. Returns whether the save goes on.
bool MayOverwrite(Pc& pc, DumpMenuState& m, const DumpKind& kind) {
  FollowBankFile(pc, m.file);
  ReadBank(pc, m.file, m.bank, m.rec);
  const Description& desc = kind.desc(m.rec);
  return desc.length == 0 || ConfirmOverwrite(pc.console, m.bank, desc);
}

// The bank list, the record and the question are of the file the name leads to when they are
// shown, and asked anew of a file that something put under the name while the user typed.
void SaveDump(Pc& pc, DumpMenuState& m, const DumpKind& kind) {
  TextConsole& con = pc.console;
  MpuReset(pc);
  con.WriteLn();
  con.WriteLn();
  con.WriteLn(kind.loading);
  SendBytes(pc, message::DumpRequest(m.channel, kind.dump));
  std::span<uint8_t> capture = CaptureOf(m, kind);
  Capture(pc, capture, kind, m.channel);
  FollowBankFile(pc, m.file);
  kind.select(pc, m.quit, m.file, m.bank, m.rec);
  if (m.quit) return;
  if (!MayOverwrite(pc, m, kind)) return;
  con.Write("Enter Data Bank Description (Up to 25 Characters) : ");
  const std::string text = con.ReadLine(kDescriptionLength);
  if (FollowBankFile(pc, m.file) && !MayOverwrite(pc, m, kind)) return;
  Assign(kind.desc(m.rec), text);
  std::copy(capture.begin(), capture.end(), kind.field(m.rec).begin());
  WriteBank(pc, m.file, m.bank, m.rec);
}

}  // namespace

void DumpMenu(Pc& pc, uint8_t channel) {
  SendSysExBreak(pc, channel);
  DumpMenuState m;
  m.channel = channel;
  OpenBankFile(pc, m.file);
  for (;;) {
    m.quit = false;
    DrawMenu(pc.console);
    const char key = ReadChoice(pc.console, '1', '4');
    if (key == 'Q') break;
    switch (key) {
      case '1':
        SendDump(pc, m, kPatternSong);
        break;
      case '2':
        SaveDump(pc, m, kPatternSong);
        break;
      case '3':
        SendDump(pc, m, kParameter);
        break;
      case '4':
        SaveDump(pc, m, kParameter);
        break;
    }
  }
  CloseBankFile(pc, m.file);
}

}  // namespace rx11
