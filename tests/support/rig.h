#pragma once

#include "platform/host/file_system.h"
#include "platform/mpu401/mpu401.h"
#include "platform/pc/pc.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_console.h"
#include "support/fake_file_system.h"
#include "support/fakes.h"

namespace rx11::testing {

// A whole PC for a test: the screen model, a scripted keyboard that notes the screen at each
// answer, a fake clock, an MPU-401 in front of a scripted instrument, and the Pc that the
// program's logic takes. Its files are
// `files` when given, else those of a temporary directory of its own.
struct Rig {
  explicit Rig(Mpu401::Variant variant = {}) : Rig(nullptr, variant) {}
  explicit Rig(FileSystem* files, Mpu401::Variant variant = {})
      : waiter(clock),
        mpu(instrument, clock, waiter, variant),
        pc{console, mpu, clock, "scripted", files ? *files : own_files} {}

  TempDir dir;
  PosixFileSystem own_files{dir.path()};

  Screen screen;
  ScriptedKeyboard keyboard{&screen};
  TextConsole console{screen, keyboard};
  FakeClock clock;
  ScriptedInstrument instrument;
  FakeWaiter waiter;
  Mpu401 mpu;
  Pc pc;
};

}  // namespace rx11::testing
