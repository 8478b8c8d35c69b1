/*
 * Reads one setting, given as words, into the parameter changes it stands for. ParseSetting wraps
 * the words in a Words cursor and hands it to Changes, which picks a reader by the first word; the
 * readers below it take further words from the same cursor, so the order of their calls is the
 * grammar. A reader that meets a wrong or missing word throws a Refusal holding the explanation.
 * ParseSetting catches it and returns the text as the problem, so no Refusal leaves this code.
 */
#include "commands/control/settings.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "console/argument_number.h"
#include "platform/text/printable.h"
#include "rx11/drums.h"

namespace rx11 {
namespace {

// Ends the reading of a setting with what was wrong with it.
struct Refusal {
  std::string problem;
};

// An empty word is shown as '' so that a message never ends in "not " with nothing after it.
std::string Shown(const std::string& text) {
  return text.empty() ? std::string("''") : Printable(text);
}

// A name as a setting writes it: blanks as '-', compared in any case.
bool SameName(std::string_view typed, std::string_view shown) {
  // With both ends given, std::equal also compares lengths, so a mere beginning of a name does not
  // match. Only the shown name's blanks become '-': "hh-open" matches "HH OPEN", while a typed
  // blank matches nothing.
  return std::equal(typed.begin(), typed.end(), shown.begin(), shown.end(), [](char t, char s) {
    const char as_typed = s == ' ' ? '-' : s;
    return std::toupper(static_cast<unsigned char>(t)) ==
           std::toupper(static_cast<unsigned char>(as_typed));
  });
}

std::string NameList(std::span<const std::string_view> names) {
  std::string list;
  for (std::string_view name : names) {
    if (!list.empty()) list += ' ';
    list += WrittenName(name);
  }
  return list;
}

// Returns the first match, so where two names compared equal the lower index would win.
template <typename Names>
std::optional<size_t> IndexOfName(const std::string& typed, const Names& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameName(typed, names[i])) return i;
  }
  return std::nullopt;
}

// The words of one setting, taken in order.
class Words {
 public:
  // Holds a view, not a copy: the caller's strings must outlive this object and the references
  // Next returns.
  explicit Words(std::span<const std::string> words) : words_(words) {}

  // The next word; `missing` says what it should have been when there is none.
  const std::string& Next(const std::string& missing) {
    if (next_ == words_.size()) {
      // With nothing taken yet the text is "... is missing"; after `drum A` it becomes "drum A
      // needs ...", which shows where the setting broke off.
      throw Refusal{next_ == 0 ? missing + " is missing" : SoFar() + " needs " + missing};
    }
    return words_[next_++];
  }
  bool AtEnd() const { return next_ == words_.size(); }
  // To be called once a setting is complete; it refuses the first word left over and quotes those
  // already taken.
  void End() const {
    if (!AtEnd()) {
      throw Refusal{Shown(words_[next_]) + " is one word too many after " + SoFar()};
    }
  }

 private:
  // "drum A note": the words taken so far, as typed.
  std::string SoFar() const {
    std::string text;
    for (size_t i = 0; i < next_; ++i) text += (i ? " " : "") + Printable(words_[i]);
    return text;
  }

  std::span<const std::string> words_;
  size_t next_ = 0;
};

std::string Range(const ValueRange& range) {
  return "a number from " + std::to_string(range.lo) + " to " + std::to_string(range.hi);
}

// Takes one word and checks it against the range before narrowing it, so the ranges passed here
// must lie within 0 to 255. The range's text serves both messages, for a missing word and for a
// wrong one.
uint8_t NumberIn(Words& words, const ValueRange& range, const std::string& what) {
  const std::string& text = words.Next(Range(range));
  int32_t value = 0;
  if (ParseArgumentNumber(text, value) != 0 || !range.Holds(value)) {
    throw Refusal{what + " is " + Range(range) + ", not " + Shown(text)};
  }
  return static_cast<uint8_t>(value);
}

std::string DrumChoices() {
  return "a letter from A to P, a drum's name (" + NameList(kDrumNames) + ") or all";
}

// The drum indexes a DRUM word stands for: one, or all sixteen.
std::vector<uint8_t> Drums(Words& words) {
  const std::string& text = words.Next("a drum: " + DrumChoices());
  std::vector<uint8_t> drums;
  // `all` is tried before letters and names, and gives the indexes in ascending order, which
  // becomes the order of the changes.
  if (SameName(text, "ALL")) {
    for (uint8_t d = 0; d < kDrumCount; ++d) drums.push_back(d);
    return drums;
  }
  if (text.size() == 1) {
    // The letter's distance from the first drum key is the index: with keys A to P, `c` becomes C
    // and gives 2. A single character outside the keys goes on to the name search.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter >= kFirstDrumKey && letter <= kLastDrumKey) {
      return {static_cast<uint8_t>(letter - kFirstDrumKey)};
    }
  }
  if (const auto index = IndexOfName(text, kDrumNames)) return {static_cast<uint8_t>(*index)};
  throw Refusal{"a drum is " + DrumChoices() + ", not " + Shown(text)};
}

std::string DrumSettingWords() {
  std::string list;
  for (size_t i = 0; i < kDrumSettings.size(); ++i) {
    // Puts " or " before the last word and ", " before the others, as in "a, b or c".
    if (i > 0) list += i + 1 == kDrumSettings.size() ? " or " : ", ";
    list += kDrumSettings[i].word;
  }
  return list;
}

// Reads drum, setting word and number in that order; the word must come before the number because
// it decides the number's range. The one number is then applied to each chosen drum, so `drum all`
// yields sixteen changes.
std::vector<ParameterSetting> DrumChanges(Words& words) {
  const std::vector<uint8_t> drums = Drums(words);
  const std::string& word = words.Next("what to set: " + DrumSettingWords());
  const auto setting = std::find_if(kDrumSettings.begin(), kDrumSettings.end(),
                                    [&](const DrumSetting& s) { return SameName(word, s.word); });
  if (setting == kDrumSettings.end()) {
    throw Refusal{"a drum's setting is " + DrumSettingWords() + ", not " + Shown(word)};
  }
  const uint8_t typed = NumberIn(words, setting->range, "a drum's " + std::string(setting->word));
  std::vector<ParameterSetting> changes;
  for (uint8_t drum : drums) changes.push_back(DrumParameter(*setting, drum, typed));
  return changes;
}

// A number from 1 to `count`, or one of `names`; the index counts from 0.
std::optional<uint8_t> Choice(const std::string& text, std::span<const std::string_view> names) {
  int32_t number = 0;
  // Text that converts as a number is judged as a number and not looked up as a name. For five
  // names, 5 gives index 4, while 0 and 6 give nothing.
  if (ParseArgumentNumber(text, number) == 0) {
    if (number < 1 || number > static_cast<int32_t>(names.size())) return std::nullopt;
    return static_cast<uint8_t>(number - 1);
  }
  if (const auto index = IndexOfName(text, names)) return static_cast<uint8_t>(*index);
  return std::nullopt;
}

std::string ChoiceText(std::span<const std::string_view> names) {
  return "a number from 1 to " + std::to_string(names.size()) + " or its name (" + NameList(names) +
         ")";
}

// The group is settled first because the variations on offer, their count and their names depend
// on it.
ParameterSetting InstrumentChange(Words& words) {
  std::vector<std::string_view> groups;
  for (const InstrumentGroup& g : kInstrumentGroups) groups.push_back(g.name);
  const std::string& group_text = words.Next("a group: " + ChoiceText(groups));
  const std::optional<uint8_t> group = Choice(group_text, groups);
  if (!group) {
    throw Refusal{"an instrument group is " + ChoiceText(groups) + ", not " + Shown(group_text)};
  }
  // Choice returned an index below the number of groups, so it can be used on the table directly.
  const std::vector<std::string_view> variations = VariationNames(kInstrumentGroups[*group]);
  const std::string& text = words.Next("a variation: " + ChoiceText(variations));
  const std::optional<uint8_t> variation = Choice(text, variations);
  if (!variation) {
    // A one-element slice lets NameList write the group's name as it would be typed, blanks as
    // '-'.
    throw Refusal{"a variation of " + NameList(std::span(groups).subspan(*group, 1)) + " is " +
                  ChoiceText(variations) + ", not " + Shown(text)};
  }
  return Instrument(*group, *variation);
}

ParameterSetting MetronomeChange(Words& words) {
  const uint8_t level = NumberIn(words, kMetronomeLevelRange, "the metronome's level");
  if (words.AtEnd()) return Metronome(level, false);
  // The empty text cannot be shown, since AtEnd has just ruled out a missing word.
  const std::string& after = words.Next("");
  if (!SameName(after, "ACCENTED")) {
    throw Refusal{"after the metronome's level comes accented or nothing, not " + Shown(after)};
  }
  return Metronome(level, true);
}

constexpr std::string_view kSettingWords = "drum, volume, instrument, sysex-available or metronome";

// Each branch leaves the cursor after the words it used; whether any are left over is checked by
// the caller. A new setting needs a branch here and a word in kSettingWords, which both messages
// quote.
std::vector<ParameterSetting> Changes(Words& words) {
  const std::string& word = words.Next("a setting (" + std::string(kSettingWords) + ")");
  if (SameName(word, "DRUM")) return DrumChanges(words);
  if (SameName(word, "VOLUME"))
    return {TotalVolume(NumberIn(words, kTotalVolumeRange, "the total volume"))};
  if (SameName(word, "INSTRUMENT")) return {InstrumentChange(words)};
  if (SameName(word, "SYSEX-AVAILABLE")) return {SysExAvailable()};
  if (SameName(word, "METRONOME")) return {MetronomeChange(words)};
  throw Refusal{"a setting is " + std::string(kSettingWords) + ", not " + Shown(word)};
}

}  // namespace

ParsedSetting ParseSetting(std::span<const std::string> words) {
  Words reading(words);
  try {
    std::vector<ParameterSetting> changes = Changes(reading);
    // Checked before the changes are returned, so a good setting with an extra word yields a
    // problem and no changes.
    reading.End();
    return {std::move(changes), {}};
  } catch (const Refusal& refusal) {
    return {{}, refusal.problem};
  }
}

}  // namespace rx11
