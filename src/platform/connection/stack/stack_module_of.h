#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/connection/stack_module.h"

namespace rx11 {

// The StackModule of a stack whose connections `open` opens and whose ports `list` lists.
template <std::unique_ptr<MidiConnection> (*open)(const StackRequest& request),
          std::vector<std::string> (*list)()>
class StackModuleOf final : public StackModule {
 public:
  std::unique_ptr<MidiConnection> Open(const StackRequest& request) const override {
    return open(request);
  }
  std::vector<std::string> List() const override { return list(); }
};

}  // namespace rx11

// A module's entry (see kStackModuleEntry), the one symbol it exports.
#define RX11_STACK_MODULE(open, list)                                                     \
  extern "C" __attribute__((visibility("default"))) const rx11::StackModule*             \
  rx11_stack_module_3() {                                                                 \
    static const rx11::StackModuleOf<open, list> module;                                  \
    return &module;                                                                       \
  }
