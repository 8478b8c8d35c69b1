/*
 * Parses setup file text, turns its changes into the places where drums listen, and looks drums up
 * by channel and note. DrumAt counts channels from 0 while the file counts from 1, so "channel 2"
 * is looked up as 1. An empty name means no drum was placed there.
 */
#include "commands/watch/drum_places.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/control/setup_file.h"

namespace rx11 {
namespace {

DrumPlaces PlacesOfText(const char* text) {
  const SetupContents setup = ParseSetup(text);
  // An ASSERT can't be used here, as it needs a function returning void; a bad text is recorded as
  // a failure and the test goes on.
  EXPECT_EQ(setup.problem, "");
  return PlacesOf(setup.changes);
}

TEST(DrumPlaces, ADrumTheFileGivesANoteOrChannelIsNamedThere) {
  const DrumPlaces places = PlacesOfText(
      "drum BD1 note 36\n"
      "drum SD1 channel 2\n"
      "drum HH-OPEN note 42\ndrum HH-OPEN channel 11\n"
      "drum TOM1 level 20\n");
  // BD1 was given only a note, so it is found on channel 10, passed as 9.
  EXPECT_EQ(DrumAt(places, 9, 36), "BD1");
  EXPECT_EQ(DrumAt(places, 1, 36), "SD1") << "its note is the instrument's own, 36";
  EXPECT_EQ(DrumAt(places, 10, 42), "HH-OPEN") << "as the file writes it";
  EXPECT_EQ(DrumAt(places, 9, 42), "");
  EXPECT_EQ(DrumAt(places, 9, 37), "") << "TOM1's level says nothing of where it listens";
  EXPECT_EQ(DrumAt(places, 9, 39), "") << "BD1 has left its own note";
}

TEST(DrumPlaces, ALaterSettingWinsAndDrumsThatShareANoteAreNamedTogether) {
  const DrumPlaces places = PlacesOfText(
      "drum BD1 note 40\ndrum BD1 note 36\n"
      "drum BD2 note 36\n");
  EXPECT_EQ(DrumAt(places, 9, 36), "BD1+BD2");
  EXPECT_EQ(DrumAt(places, 9, 40), "");
}

TEST(DrumPlaces, NamesThatShareANoteStayOneWord) {
  const DrumPlaces places = PlacesOfText("drum COWBELL note 42\ndrum HH-CLOSED note 42\n");
  // The joined name has no space in it, so it stays a single last word on a monitor line.
  EXPECT_EQ(DrumAt(places, 9, 42), "COWBELL+HH-CLOSED");
}

TEST(DrumPlaces, WithoutASetupFileNoNoteIsNamed) {
  const DrumPlaces places = PlacesOf({});
  // The unary plus makes the note an int, so a failure prints its number and not a character.
  for (uint8_t note = 0; note < 128; ++note) EXPECT_EQ(DrumAt(places, 9, note), "") << +note;
}

TEST(DrumPlaces, AllPlacesEveryDrum) {
  const DrumPlaces places = PlacesOfText("drum all channel 1\n");
  EXPECT_EQ(DrumAt(places, 0, 36), "SD1");
  EXPECT_EQ(DrumAt(places, 0, 51), "CLAPS");
}

}  // namespace
}  // namespace rx11
