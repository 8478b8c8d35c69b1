/*
 * Finds a module's entry function by name and calls it to get the stack's StackModule.
 */
#include "platform/connection/stack_loader.h"

namespace rx11 {

const StackModule* LoadStackModule(const ModuleFile& module, std::string& failure) {
  void* entry = LoadModuleEntry(module, kStackModuleEntry, failure);
  return entry ? reinterpret_cast<StackModuleEntry*>(entry)() : nullptr;
}

}  // namespace rx11
