#pragma once

#include <string>

#include "platform/connection/stack_module.h"
#include "platform/host/module_loader.h"

namespace rx11 {

// A MIDI stack's module (`module.purpose` names the stack: "JACK", "the ALSA sequencer"),
// loaded the first time it is asked for; null with the cause in `failure` when it cannot be
// had (see LoadModuleEntry).
const StackModule* LoadStackModule(const ModuleFile& module, std::string& failure);

}  // namespace rx11
