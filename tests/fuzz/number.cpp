// The number conversion, and the command line's that also takes 0x, against a model written
// from their contract: every text gives the same status (the position of the offending
// character) and value, and what they accept survives being written back in decimal and in
// hex.

#include "console/number.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/argument_number.h"
#include "fuzz_support.h"
#include "reference_number.h"

namespace {

using rx11::fuzz::Hex;
using rx11::fuzz::ReferenceNumber;

std::string Shown(std::string_view text) {
  return "'" + std::string(text) + "' (" + Hex(text) + ")";
}

using Conversion = int (*)(std::string_view, int32_t&);

void CheckAgainstModel(std::string_view text, Conversion convert, const ReferenceNumber& expected) {
  int32_t value = 12345;
  const int status = convert(text, value);
  RX11_FUZZ_CHECK(status == expected.status, Shown(text) + " status " + std::to_string(status) +
                                                 ", expected " + std::to_string(expected.status));
  RX11_FUZZ_CHECK(value == expected.value, Shown(text) + " value " + std::to_string(value) +
                                               ", expected " + std::to_string(expected.value));
}

// An accepted value reads back the same from its decimal and its hexadecimal form.
void CheckRoundTrip(int32_t value) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "$%X", static_cast<uint32_t>(value));
  for (const std::string& form : {std::to_string(value), std::string(hex)}) {
    int32_t again = 0;
    RX11_FUZZ_CHECK(rx11::ParseNumber(form, again) == 0 && again == value,
                    "'" + form + "' does not read back as " + std::to_string(value));
  }
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<uint32_t>(value));
  int32_t again = 0;
  RX11_FUZZ_CHECK(rx11::ParseArgumentNumber(hex, again) == 0 && again == value,
                  std::string(hex) + " does not read back as " + std::to_string(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckAgainstModel(text, rx11::ParseNumber, rx11::fuzz::ReferenceParse(text));
  CheckAgainstModel(text, rx11::ParseArgumentNumber, rx11::fuzz::ReferenceArgumentParse(text));
  int32_t value = 0;
  if (rx11::ParseNumber(text, value) == 0) CheckRoundTrip(value);
  return 0;
}
