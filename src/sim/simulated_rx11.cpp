#include "sim/simulated_rx11.h"

#include <string>

namespace rx11 {
namespace {

// Placeholder until the instrument model lands: takes every byte and answers nothing.
class SilentRx11 final : public MidiConnection {
 public:
  const std::string& Name() const override { return name_; }
  size_t Receive(uint8_t*, size_t) override { return 0; }
  bool CanSend() override { return true; }
  void Send(uint8_t) override {}

 private:
  std::string name_ = "sim";
};

}  // namespace

std::unique_ptr<MidiConnection> MakeSimulatedRx11(const Clock&, bool) {
  return std::make_unique<SilentRx11>();
}

}  // namespace rx11
