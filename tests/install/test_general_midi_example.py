"""The General MIDI example setup file against the General MIDI drum map: the notes its header
says have no drum are exactly the kit's notes it leaves out, and the Level 2 shaker it offers
is a setting the program takes."""

import os
import re
import tempfile
import unittest

from common import RX11, SOURCE_DIR, run

EXAMPLE = os.path.join(SOURCE_DIR, "doc", "examples", "general-midi.setup")

# The drum kit of General MIDI Level 1's percussion map, before its hand percussion and
# effects (60-81).
GM_KIT = {
    35: "Acoustic Bass Drum", 36: "Bass Drum 1", 37: "Side Stick", 38: "Acoustic Snare",
    39: "Hand Clap", 40: "Electric Snare", 41: "Low Floor Tom", 42: "Closed Hi-Hat",
    43: "High Floor Tom", 44: "Pedal Hi-Hat", 45: "Low Tom", 46: "Open Hi-Hat",
    47: "Low-Mid Tom", 48: "Hi-Mid Tom", 49: "Crash Cymbal 1", 50: "High Tom",
    51: "Ride Cymbal 1", 52: "Chinese Cymbal", 53: "Ride Bell", 54: "Tambourine",
    55: "Splash Cymbal", 56: "Cowbell", 57: "Crash Cymbal 2", 58: "Vibraslap",
    59: "Ride Cymbal 2",
}
LEVEL_2_SHAKER = 82
SHAKER_NOTE_PARAMETER = 0x17  # a drum's note is 10 + the drum, the shaker is drum H (7)
NOTE = re.compile(r"^> F0 43 10 03 (1[0-9A-F]) ([0-9A-F]{2}) F7$")


def notes_sent(path):
    """{drum's note parameter: the note} of a dry run of the setup file."""
    lines = run([RX11, "--dry-run", "apply", path]).stdout.splitlines()
    return {int(m.group(1), 16): int(m.group(2), 16) for m in map(NOTE.match, lines) if m}


def read_example():
    with open(EXAMPLE, encoding="utf-8") as f:
        return f.read()


class GeneralMidiExampleTest(unittest.TestCase):
    def test_the_header_names_every_kit_note_without_a_drum_and_no_other(self):
        text = read_example()
        # The table's lines: indented, beginning with a note.
        table = "\n".join(line for line in text.splitlines() if re.match(r"#\s{2,}\d\d ", line))
        said = {int(n): name for n, name in re.findall(r"(\d\d) (\S+(?: \S+)*)", table)}
        mapped = set(notes_sent(EXAMPLE).values())
        self.assertEqual(len(mapped), 16, "every drum has a note of its own")
        self.assertEqual(said, {n: name for n, name in GM_KIT.items() if n not in mapped})

    def test_the_level_2_shaker_it_offers_puts_the_shaker_on_82(self):
        text = read_example()
        offered = re.search(r"^# (drum SHAKER +note +%d)\b" % LEVEL_2_SHAKER, text, re.M)
        self.assertIsNotNone(offered, "the example offers Level 2's shaker")
        level_1 = re.search(r"^drum SHAKER +note +(\d+)", text, re.M)
        self.assertEqual(level_1.group(1), "70", "Maracas, in Level 1 and Level 2 alike")
        with tempfile.NamedTemporaryFile("w", suffix=".setup") as changed:
            changed.write(text[:level_1.start()] + offered.group(1) + text[level_1.end():])
            changed.flush()
            notes = notes_sent(changed.name)
        self.assertEqual(notes[SHAKER_NOTE_PARAMETER], LEVEL_2_SHAKER)
        self.assertEqual(len(set(notes.values())), 16)


if __name__ == "__main__":
    unittest.main()
