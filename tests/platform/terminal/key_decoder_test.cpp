/*
 * Feeds terminal bytes to a KeyDecoder and checks the PC key codes that come out, where a key
 * without a character gives zero and a scan code. Time enters only as an argument of Feed and
 * Expire, so no test sleeps and the wait after an Esc can be checked to the millisecond. The
 * tables go through ExpectCases and Decode, which send a whole string at one instant and then let
 * the wait run out. The timing tests call the decoder directly and collect the codes of several
 * calls in one DecodedKeys.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/keyboard.h"

namespace rx11 {
namespace {

using std::chrono::milliseconds;

const Time kStart{std::chrono::seconds(100)};
// How long an Esc waits for the rest of an escape sequence before it is the Esc key.
constexpr Duration kLoneEsc = milliseconds(25);

// What the keys in `bytes`, sent in one go, give once the decoder's time for a lone Esc is up.
DecodedKeys Decode(const std::string& bytes, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  DecodedKeys out;
  for (char byte : bytes) decoder.Feed(static_cast<uint8_t>(byte), kStart, out);
  // Settles a lone Esc and drops an unfinished sequence, so the codes are final and no deadline
  // may remain.
  decoder.Expire(kStart + kLoneEsc, out);
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  return out;
}

// As ints, the codes are printed as numbers when a comparison fails.
std::vector<int> Codes(const DecodedKeys& keys) {
  return {keys.codes.begin(), keys.codes.end()};
}

struct Case {
  std::string bytes;
  std::vector<int> codes;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const DecodedKeys keys = Decode(c.bytes);
    EXPECT_EQ(Codes(keys), c.codes);
    EXPECT_FALSE(keys.break_pressed);
  }
}

TEST(KeyDecoder, CharactersAndControlKeys) {
  // 7F and 08 both give backspace, and line feed gives the same 0D as Enter. The zero byte, built
  // with its length because a C string would end there, gives no key.
  ExpectCases({
      {"a", {'a'}},
      {"Q~ ", {'Q', '~', ' '}},
      {"\x7f", {0x08}},
      {"\x08", {0x08}},
      {"\r", {0x0D}},
      {"\n", {0x0D}},
      {"\t", {0x09}},
      {"\x01\x04\x06\x13\x11", {0x01, 0x04, 0x06, 0x13, 0x11}},
      {std::string("\0", 1), {}},
  });
}

TEST(KeyDecoder, CursorAndEditingKeysInTheFormsTerminalsSend) {
  // Modifiers are ignored: 1;5A is plain cursor up, and $, ^ or @ in place of the final ~ gives
  // the same key. Home has the numbers 1 and 7, End 4 and 8.
  ExpectCases({
      {"\x1b[A", {0, scan::kUp}},    {"\x1b[B", {0, scan::kDown}},    {"\x1b[C", {0, scan::kRight}},
      {"\x1b[D", {0, scan::kLeft}},  {"\x1bOA", {0, scan::kUp}},      {"\x1bOD", {0, scan::kLeft}},
      {"\x1b[1;5A", {0, scan::kUp}}, {"\x1b[1;2D", {0, scan::kLeft}}, {"\x1b[a", {0, scan::kUp}},
      {"\x1bOd", {0, scan::kLeft}},  {"\x1b[H", {0, scan::kHome}},    {"\x1b[F", {0, scan::kEnd}},
      {"\x1bOH", {0, scan::kHome}},  {"\x1bOF", {0, scan::kEnd}},     {"\x1b[1~", {0, scan::kHome}},
      {"\x1b[7~", {0, scan::kHome}}, {"\x1b[4~", {0, scan::kEnd}},    {"\x1b[8~", {0, scan::kEnd}},
      {"\x1b[5~", {0, scan::kPgUp}}, {"\x1b[6~", {0, scan::kPgDn}},   {"\x1b[2~", {0, scan::kIns}},
      {"\x1b[3~", {0, scan::kDel}},  {"\x1b[3;5~", {0, scan::kDel}},  {"\x1b[2$", {0, scan::kIns}},
      {"\x1b[3^", {0, scan::kDel}},  {"\x1b[5@", {0, scan::kPgUp}},
  });
}

TEST(KeyDecoder, FunctionKeys) {
  // The scan codes from 0x3B to 0x44 have no gaps but the sequence numbers do: 15 gives 0x3F and
  // 17 gives 0x40.
  ExpectCases({
      {"\x1bOP", {0, 0x3B}},
      {"\x1bOS", {0, 0x3E}},
      {"\x1b[1;2P", {0, 0x3B}},
      {"\x1b[11~", {0, 0x3B}},
      {"\x1b[15~", {0, 0x3F}},
      {"\x1b[17~", {0, 0x40}},
      {"\x1b[21~", {0, 0x44}},
      {"\x1b[23~", {0, scan::kF11}},
      {"\x1b[24~", {0, scan::kF12}},
      {"\x1b[15;5~", {0, 0x3F}},
      {"\x1b[[A", {0, 0x3B}},
      {"\x1b[[E", {0, 0x3F}},
  });
}

TEST(KeyDecoder, ApplicationKeypadGivesItsCharacters) {
  // Each final letter is 0x40 above its character: p is 0x70 and gives 0x30, the digit 0.
  ExpectCases({{"\x1bOM", {0x0D}},
               {"\x1bOp", {'0'}},
               {"\x1bOy", {'9'}},
               {"\x1bOk", {'+'}},
               {"\x1bOn", {'.'}}});
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  // The x shows where dropping stops: the key behind a finished sequence still counts. The
  // overlong numbers must not wrap round to a known key. After [$ the x is itself the end of the
  // sequence, and a letter right behind Esc is dropped with it. The last case spells a and b in
  // hex, as they would otherwise extend the escape before them.
  ExpectCases({
      {"\x1b[99~x", {'x'}},
      {"\x1b[Zx", {'x'}},
      {"\x1b[?1;2cx", {'x'}},
      {"\x1b[<0;12;5Mx", {'x'}},
      {"\x1b[200~x", {'x'}},
      {"\x1b[99999999999~x", {'x'}},
      {"\x1b[" + std::string(40, '1') + "~x", {'x'}},
      {"\x1bOZx", {'x'}},
      {"\x1b[[Zx", {'x'}},
      {"\x1b[$x", {}},
      {"\x1bx", {}},
      {"\x1b\x61\x1b\x62", {}},
  });
}

TEST(KeyDecoder, EscThenSomethingThatStartsNoSequenceIsTheEscKey) {
  // A second Esc cannot continue the first, so the first becomes the Esc key and the second may
  // still start a sequence.
  ExpectCases({
      {"\x1b", {0x1B}},
      {"\x1b\x1b", {0x1B, 0x1B}},
      {"\x1b\r", {0x1B, 0x0D}},
      {"\x1b\x1b[A", {0x1B, 0, scan::kUp}},
  });
}

TEST(KeyDecoder, AControlCodeInsideASequenceEndsItAndCounts) {
  ExpectCases({{"\x1b[1\r", {0x0D}}, {"\x1bO\x01", {0x01}}});
}

TEST(KeyDecoder, CtrlCIsTheBreakNotAKey) {
  for (const std::string bytes : {"\x03", "\x1b[\x03", "a\x03"}) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    const DecodedKeys keys = Decode(bytes);
    EXPECT_TRUE(keys.break_pressed);
    // Only the a typed before Ctrl-C gives a code; the break adds none, even when it cuts a
    // sequence short.
    EXPECT_EQ(Codes(keys).size(), bytes == "a\x03" ? 1u : 0u);
  }
}

TEST(KeyDecoder, Utf8TextBecomesCodePage437) {
  // Malformed bytes are dropped without taking the next character along: the ( behind C3 is kept.
  ExpectCases({
      {"\xC3\xA9", {0x82}},          // é
      {"\xC3\x9F", {0xE1}},          // ß
      {"\xE2\x96\x91", {0xB0}},      // light shade
      {"\xC2\xA0", {0xFF}},          // no-break space
      {"\xE2\x82\xAC", {}},          // the euro sign has no code page 437 form
      {"\xF0\x9F\x98\x80x", {'x'}},  // nor has an emoji
      {"\xC3(", {'('}},              // a lead byte without its continuation
      {"\xA9x", {'x'}},              // a continuation byte alone
      {"\xC1\x81x", {'x'}},          // an overlong 'A'
      {"\xE0\x81\x81x", {'x'}},      // another
      {"\xFFx", {'x'}},
  });
}

TEST(KeyDecoder, WithoutUtf8BytesAboveAsciiAreDropped) {
  // The literal is split because the a would otherwise be read as another digit of the escape A9.
  const DecodedKeys keys = Decode(
      "\xC3\xA9"
      "a\x82",
      false);
  EXPECT_EQ(Codes(keys), std::vector<int>{'a'});
}

TEST(KeyDecoder, ALoneEscWaitsItsTimeThenIsTheEscKey) {
  KeyDecoder decoder;
  DecodedKeys out;
  decoder.Feed(0x1B, kStart, out);
  EXPECT_EQ(decoder.Deadline(), kStart + kLoneEsc);
  // One millisecond early nothing happens; the deadline itself already counts as expired.
  decoder.Expire(kStart + kLoneEsc - milliseconds(1), out);
  EXPECT_TRUE(out.codes.empty());
  decoder.Expire(kStart + kLoneEsc, out);
  EXPECT_EQ(Codes(out), std::vector<int>{0x1B});
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsWithinTheTimeIsOneKey) {
  KeyDecoder decoder;
  DecodedKeys out;
  decoder.Feed(0x1B, kStart, out);
  decoder.Feed('[', kStart + milliseconds(10), out);
  decoder.Feed('5', kStart + milliseconds(20), out);
  // Still inside the 25 ms, even when they are counted from the Esc.
  decoder.Feed('~', kStart + milliseconds(24), out);
  EXPECT_EQ(Codes(out), (std::vector<int>{0, scan::kPgUp}));
}

TEST(KeyDecoder, ABracketAfterTheTimeIsACharacterAfterTheEscKey) {
  KeyDecoder decoder;
  DecodedKeys out;
  decoder.Feed(0x1B, kStart, out);
  // Feed applies the deadline too: without any Expire, the Esc key is given before the bracket.
  decoder.Feed('[', kStart + kLoneEsc, out);
  decoder.Feed('A', kStart + kLoneEsc, out);
  EXPECT_EQ(Codes(out), (std::vector<int>{0x1B, '[', 'A'}));
}

TEST(KeyDecoder, ASequenceCutShortByTheTimeIsDropped) {
  KeyDecoder decoder;
  DecodedKeys out;
  decoder.Feed(0x1B, kStart, out);
  decoder.Feed('[', kStart, out);
  decoder.Feed('1', kStart, out);
  // Unlike a lone Esc, a sequence already begun gives no Esc key when its time is up.
  decoder.Expire(kStart + kLoneEsc, out);
  decoder.Feed('x', kStart + kLoneEsc, out);
  EXPECT_EQ(Codes(out), std::vector<int>{'x'});
}

TEST(KeyDecoder, Utf8SplitAcrossReadsIsOneCharacter) {
  KeyDecoder decoder;
  DecodedKeys out;
  decoder.Feed(0xE2, kStart, out);
  // An unfinished UTF-8 character has no deadline, so its bytes may come 100 ms apart.
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  decoder.Feed(0x96, kStart + milliseconds(100), out);
  decoder.Feed(0x91, kStart + milliseconds(200), out);
  EXPECT_EQ(Codes(out), std::vector<int>{0xB0});
}

}  // namespace
}  // namespace rx11
