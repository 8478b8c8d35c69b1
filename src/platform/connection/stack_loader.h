#pragma once

#include <string>
#include <vector>

#include "platform/connection/stack_module.h"

namespace rx11 {

// A MIDI stack's module as the program looks for it.
struct ModuleFile {
  const char* file;     // "rx11-jack.so"
  const char* stack;    // names the stack in messages: "JACK", "the ALSA sequencer"
  const char* package;  // the package that holds the stack's libraries
};

// The module, loaded the first time it is asked for and kept until the program ends; null with
// the cause in `failure` when it cannot be had: a module that is missing, one whose
// libraries are missing ("the package libjack-jackd2-0 is needed for JACK (libjack.so.0:
// cannot open shared object file: ...)"), or one of another program.
const StackModule* LoadStackModule(const ModuleFile& module, std::string& failure);

// Where a module is looked for, in order, by the program whose own file is `program`: the
// folder the installed modules go to, found from the program's folder (so that an installed
// tree may be moved as a whole), then the program's folder itself, where a build puts them.
std::vector<std::string> ModulePlaces(const std::string& program, const std::string& file);

}  // namespace rx11
