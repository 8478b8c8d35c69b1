#include "rx11/main_menu.h"

#include <array>
#include <string_view>

#include "console/colours.h"
#include "console/prompts.h"
#include "mpu_uart/mpu_uart.h"
#include "platform/text/cp437.h"
#include "rx11/dump_menu.h"
#include "rx11/menu_screen.h"
#include "rx11/messages.h"
#include "rx11/parameter_menu.h"

namespace rx11 {
namespace {

constexpr int kPromptRow = 18;
constexpr size_t kNoticeWidth = Screen::kColumns - 1;

constexpr std::array<std::string_view, 9> kItems = {
    "1. System Exclusive Data Transfer Menu",
    "2. Parameter Change Menu",
    "3. Select Song Number",
    "4. Send Timing Clock",
    "5. Send Start Message",
    "6. Send Continue Message",
    "7. Send Stop Message",
    "8. Send System Exclusive Break Message",
    "9. Change System Exclusive MIDI Channel",
};

void DrawMainMenu(Pc& pc, uint8_t channel) {
  DrawMenuScreen(pc.console, "RX11 Main Menu:",
                 NoticeLine(pc.midi_in_use.empty() ? pc.midi_device : pc.midi_in_use, channel),
                 kItems, "Select 1-9, Q to Quit : ");
}

void SelectSong(Pc& pc) {
  TextConsole& con = pc.console;
  con.GotoXY(1, kPromptRow);
  con.Write("Select Song # 0-9, Q to Quit : ");
  char song = ReadChoice(con, '0', '9');
  if (song == 'Q') return;
  SendBytes(pc, message::SongSelect(static_cast<uint8_t>(song - '0')));
}

void SendRealTime(Pc& pc, uint8_t status) {
  MpuSend(pc, status);
}

void ChangeChannel(Pc& pc, uint8_t& channel) {
  TextConsole& con = pc.console;
  con.GotoXY(1, kPromptRow);
  con.Write("The Current System Exclusive MIDI Channel is ");
  // A 16-bit sum, as the DOS program computed it, not a message byte wrapping at 256: a channel
  // byte of 255 shows as 256.
  con.Write(static_cast<long>(static_cast<uint16_t>(channel + 1)));
  con.Write(".");
  con.WriteLn();
  con.WriteLn();
  con.Write("Enter the new System Exclusive MIDI Channel (1-16) : ");
  channel = static_cast<uint8_t>(ReadNumber(con, 1, 16) - 1);
}

void Act(Pc& pc, char key, uint8_t& channel) {
  switch (key) {
    case '1':
      DumpMenu(pc, channel);
      break;
    case '2':
      ParameterMenu(pc, channel);
      break;
    case '3':
      SelectSong(pc);
      break;
    case '4':
      SendRealTime(pc, message::kTimingClock);
      break;
    case '5':
      SendRealTime(pc, message::kStart);
      break;
    case '6':
      SendRealTime(pc, message::kContinue);
      break;
    case '7':
      SendRealTime(pc, message::kStop);
      break;
    case '8':
      SendSysExBreak(pc, channel);
      break;
    case '9':
      ChangeChannel(pc, channel);
      break;
    default:
      break;
  }
}

}  // namespace

std::string NoticeLine(const std::string& midi_device, uint8_t sys_ex_channel) {
  const std::string prefix = "MIDI: ";
  const std::string channel = "   System exclusive channel: " + std::to_string(sys_ex_channel + 1);
  // A device or port name is UTF-8 from the user or a MIDI stack; the screen holds code page
  // 437, where its control codes would act.
  std::string device = Cp437FromUtf8(midi_device);
  if (midi_device == "sim") device = "built-in simulated RX11 (no device)";
  // `sim:C` reaches here only with a channel it could open.
  if (midi_device.starts_with("sim:"))
    device = "built-in simulated RX11 on channel " + device.substr(4);
  // A character in column 80 moves the cursor to the next row at once, so a line that
  // filled all 80 columns would push the items down one row.
  const size_t room = kNoticeWidth - prefix.size() - channel.size();
  if (device.size() > room) device = "..." + device.substr(device.size() - (room - 3));
  return prefix + device + channel;
}

void MainMenu(Pc& pc, uint8_t& sys_ex_channel) {
  pc.console.TextBackground(colour::kBlack);
  pc.console.TextColor(colour::kWhite);
  char key;
  do {
    DrawMainMenu(pc, sys_ex_channel);
    key = ReadChoice(pc.console, '1', '9');
    Act(pc, key, sys_ex_channel);
  } while (key != 'Q');
}

}  // namespace rx11
