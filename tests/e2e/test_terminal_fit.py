"""The menus on the terminals most users have: one of 80x24, where every screen shows without
one of its blank rows, and ones without colour (NO_COLOR, xterm-mono, vt100), where reverse
video and bold mark what colour marks. Each case walks the same screens with the simulated
RX11, in step with a colour terminal of 80x25 that shows what the screen should be."""

import os
import time
import unittest

from harness import Rx11TestCase, run_plain

# A walk through the screens: (name, keys, a text the screen then shows, a text it no longer
# shows). The bank list after a capture shows the transfer's row 12 above it.
WALK = [
    ("main menu", "", "Select 1-9, Q to Quit : ", None),
    ("dump menu", "1", "Select 1-4, Q to Quit : ", None),
    ("pattern banks", "1", "Select a Pattern/Song Bank Number (0-9, Q to Quit) : ", None),
    ("dump menu again", "q", "Select 1-4, Q to Quit : ", "9 - "),
    ("parameter banks", "3", "Select a Paramater Bank Number (0-9, Q to Quit) : ", None),
    ("back to the main menu", "qq", "RX11 Main Menu:", None),
    ("parameter menu", "2", "Parameter Change Selection Menu:", None),
    ("drums", "1", "Select a Drum (A-P, Q to Quit) : ", None),
    ("value", "c", "Enter the MIDI Channel (1-16) : ", None),
    ("parameter menu again", "10\r", "Select 1-9, Q to Quit : ", "A - SD1"),
    ("groups", "7", "Select a Drum (1-9, Q to Quit) : ", None),
    ("variations", "2", "Select a Drum (1-8, Q to Quit) : ", None),
    ("to the dump menu", "8q1", "Select 1-4, Q to Quit : ", None),
    ("captured", "2", "Select a Pattern/Song Bank Number (0-9, Q to Quit) : ", None),
    ("description", "0", "Enter Data Bank Description (Up to 25 Characters) : ", None),
    ("saved", "first\r", "Select 1-4, Q to Quit : ", "Enter Data Bank"),
    ("captured again", "2", "0 - first", None),
    ("overwrite question", "0", "Do You Wish to Overwrite Data Bank #0 [first] (Y/N) ?", None),
    ("description after it", "y", "Enter Data Bank Description", None),
]
# The first steps, for the terminals that need not walk every screen.
SHORT_WALK = WALK[:8]

PLAIN = (False, False)
REVERSE = (True, False)
REVERSE_BOLD = (True, True)
# Without colour: the rows of a screen in reverse video or reverse and bold (a cyan window,
# then one in magenta); every other row plain.
MARKS = {
    "pattern banks": {row: REVERSE for row in range(14, 26)},
    "parameter banks": {row: REVERSE_BOLD for row in range(14, 26)},
    "drums": {row: REVERSE for row in range(20, 26)},
    "groups": {row: REVERSE for row in range(21, 26)},
    "variations": {**{row: REVERSE_BOLD for row in range(16, 20)},
                   **{row: REVERSE for row in range(21, 26)}},
}


class Snapshot:
    """What a program's screen shows: its lines and, for each row, the (reverse, bold) marks
    and the colours its cells have."""

    def __init__(self, rx):
        self.lines = rx.lines()
        buffer = rx.screen.buffer
        self.marks = [{(buffer[y][x].reverse, buffer[y][x].bold) for x in range(rx.screen.columns)}
                      for y in range(rx.screen.lines)]
        self.colours = {(buffer[y][x].fg, buffer[y][x].bg)
                        for y in range(rx.screen.lines) for x in range(rx.screen.columns)}


def without_one_blank_row(lines):
    """Every way of leaving out one blank row of `lines`."""
    return [lines[:i] + lines[i + 1:] for i, line in enumerate(lines) if line == ""]


class TerminalFit(Rx11TestCase):
    def walk(self, steps, terminals):
        """Starts one program for each terminal (rows, TERM, more environment) in a folder of
        its own with a bank file, walks them through `steps` in step, and returns for each
        step its name and each program's Snapshot."""
        programs = []
        for rows, term, env in terminals:
            folder = self.init_bank_file_in(f"{len(programs)}")
            programs.append(self.start(cwd=folder, rows=rows, env={"TERM": term, **env}))
        seen = []
        for name, keys, shown, gone in steps:
            for rx in programs:
                rx.keys(keys)
            for rx in programs:
                ready = rx.wait_until(lambda: shown in rx.raw_text() and
                                      (gone is None or gone not in rx.text()))
                self.assertTrue(ready, f"{name}: {rx.text()}")
            self.settle(programs)
            seen.append((name, [Snapshot(rx) for rx in programs]))
        for rx in programs:
            rx.keys("\r" + "q" * 4)
            self.assertEqual(rx.wait_exit(), 0)
        return seen

    def init_bank_file_in(self, name):
        folder = os.path.join(self.dir, name)
        os.mkdir(folder)
        result = run_plain(["--init"], cwd=folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        return folder

    @staticmethod
    def settle(programs, quiet=0.15):
        """Pumps every program until none has written for `quiet` s."""
        last = time.monotonic()
        while time.monotonic() - last < quiet:
            for rx in programs:
                if rx.pump(0.01):
                    last = time.monotonic()

    def test_every_screen_shows_at_80x24_without_one_of_its_blank_rows(self):
        for name, (whole, small) in self.walk(WALK, [(25, "xterm-256color", {}),
                                                     (24, "xterm-256color", {})]):
            with self.subTest(screen=name):
                self.assertEqual(len(small.lines), 24)
                self.assertIn(small.lines, without_one_blank_row(whole.lines),
                              "\n".join(small.lines))

    def test_without_colour_reverse_video_and_bold_mark_what_colour_marks(self):
        terminals = [(25, "xterm-256color", {}), (25, "xterm-mono", {}),
                     (25, "xterm-256color", {"NO_COLOR": "1"}), (25, "vt100", {})]
        for name, (coloured, *plain) in self.walk(SHORT_WALK, terminals):
            for (_, term, env), shown in zip(terminals[1:], plain):
                with self.subTest(screen=name, term=term, env=env):
                    self.assertEqual(shown.lines, coloured.lines)
                    self.assertEqual(shown.colours, {("default", "default")})
                    marks = MARKS.get(name, {})
                    for row in range(1, 26):
                        self.assertEqual(shown.marks[row - 1], {marks.get(row, PLAIN)},
                                         f"row {row}: {shown.lines[row - 1]!r}")

    def test_an_empty_no_color_leaves_the_colours(self):
        ((_, (shown,)),) = self.walk(WALK[:1], [(25, "xterm-256color", {"NO_COLOR": ""})])
        self.assertNotEqual(shown.colours, {("default", "default")})


if __name__ == "__main__":
    unittest.main()
