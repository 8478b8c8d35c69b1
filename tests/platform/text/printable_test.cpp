#include "platform/text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace rx11 {
namespace {

TEST(Printable, KeepsTextAndShowsEveryControlCodeAsAQuestionMark) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"/dev/snd/midiC1D0", "/dev/snd/midiC1D0"},
      {"USB MIDI \xC3\xA9\xE2\x99\xAA", "USB MIDI \xC3\xA9\xE2\x99\xAA"},  // é and a note
      {"a\x1B[31mb", "a?[31mb"},
      {std::string("a\0b", 3), "a?b"},
      {"\x07\x08\x0A\x0D\x7F", "?????"},
      {"x\xC2\x9B"
       "2J",
       "x?2J"},  // C1 CSI written in UTF-8
      {"x\x9B"
       "2J",
       "x?2J"},                 // C1 CSI as one byte
      {"\xC3", "?"},            // a sequence cut short
      {"\xC0\xAF", "??"},       // an overlong form
      {"\xED\xA0\x80", "???"},  // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Printable(c.text), c.shown);
  }
}

}  // namespace
}  // namespace rx11
