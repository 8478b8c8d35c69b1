#include "rx11/dump_menu.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "console/prompts.h"
#include "mpu_uart/mpu_uart.h"
#include "rx11/bank_file.h"
#include "rx11/bank_lists.h"
#include "rx11/menu_screen.h"
#include "rx11/messages.h"

namespace rx11 {
namespace {

using message::Dump;

using BankSelector = void (*)(Pc&, bool&, BankFile&, uint8_t&, BankRecord&);

// What the menu needs to know of one kind of dump.
struct DumpKind {
  Dump dump;
  BankSelector select;
  std::string_view sending;
  std::string_view loading;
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
                                   PatternField,
                                   PatternDescOf};
constexpr DumpKind kParameter = {Dump::kParameter,
                                 SelectParameterBank,
                                 "Sending Parameter Data Dump to RX11",
                                 "Loading Parameter Data Dump from RX11",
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

// The stored dump goes out readdressed to the menu's channel; the file keeps what it holds.
void SendDump(Pc& pc, DumpMenuState& m, const DumpKind& kind) {
  kind.select(pc, m.quit, m.file, m.bank, m.rec);
  if (m.quit) return;
  pc.console.WriteLn(kind.sending);
  ReadBank(pc, m.file, m.bank, m.rec);
  std::span<uint8_t> dump = kind.field(m.rec);
  dump[message::kDeviceByte] =
      message::ReaddressedDeviceByte(dump[message::kDeviceByte], m.channel);
  SendBytes(pc, dump);
}

// A key ends the capture: it stays waiting, for the bank list to read. While it waits,
// MpuReceive gives -1 for every byte still to come and the capture keeps the low eight bits of
// each result, so the rest of the buffer is FF; it is filled at once rather than by a call a byte.
void Capture(Pc& pc, std::span<uint8_t> into) {
  for (size_t i = 0; i < into.size(); ++i) {
    const int16_t byte = MpuReceive(pc);
    if (byte < 0) {
      std::fill(into.begin() + static_cast<std::ptrdiff_t>(i), into.end(), uint8_t{0xFF});
      return;
    }
    into[i] = static_cast<uint8_t>(byte);
  }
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

void SaveDump(Pc& pc, DumpMenuState& m, const DumpKind& kind) {
  TextConsole& con = pc.console;
  MpuReset(pc);
  con.WriteLn();
  con.WriteLn();
  con.WriteLn(kind.loading);
  SendBytes(pc, message::DumpRequest(m.channel, kind.dump));
  std::span<uint8_t> capture = CaptureOf(m, kind);
  Capture(pc, capture);
  kind.select(pc, m.quit, m.file, m.bank, m.rec);
  if (m.quit) return;
  ReadBank(pc, m.file, m.bank, m.rec);
  Description& desc = kind.desc(m.rec);
  if (desc.length != 0 && !ConfirmOverwrite(con, m.bank, desc)) return;
  con.Write("Enter Data Bank Description (Up to 25 Characters) : ");
  Assign(desc, con.ReadLine(kDescriptionLength));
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
