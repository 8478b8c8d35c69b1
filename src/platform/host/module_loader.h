#pragma once

#include <string>
#include <vector>

namespace rx11 {

// A shared object of the program's own (a module) that holds what needs libraries most runs do
// not: the MIDI stacks, curses. The program loads a module the first time it is asked for, so
// that no other run loads those libraries.
struct ModuleFile {
  const char* file;     // "rx11-jack.so"
  const char* purpose;  // names what the module is for in messages: "JACK", "the menus"
  const char* package;  // the package that holds the module's libraries
};

// The address of the function `entry` (of C linkage) in the module, which is loaded the first
// time and kept until the program ends: the objects it makes run its code until then. Null,
// with the cause in `failure`, when it cannot be had: a module that is missing, one whose
// libraries are missing ("the package libjack-jackd2-0 is needed for JACK (libjack.so.0:
// cannot open shared object file: ...)"), or one without that entry (another version's, whose
// entry name holds another number).
void* LoadModuleEntry(const ModuleFile& module, const char* entry, std::string& failure);

// Where a module is looked for, in order, by the program whose own file is `program`: the
// folder the installed modules go to, found from the program's folder (so that an installed
// tree may be moved as a whole), then the program's folder itself, where a build puts them.
std::vector<std::string> ModulePlaces(const std::string& program, const std::string& file);

}  // namespace rx11
