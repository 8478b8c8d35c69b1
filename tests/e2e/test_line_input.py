"""Line editing and the break at a number prompt, typed on a real terminal."""

import time
import unittest

from harness import Rx11TestCase

PROMPT = "Enter the new System Exclusive MIDI Channel (1-16) : "
PROMPT_ROW = 20


def expect_line(rx, row, text, timeout=5.0):
    """Waits until screen row `row` reads `text` (trailing blanks aside)."""
    deadline = time.monotonic() + timeout
    while rx.line(row) != text.rstrip() and time.monotonic() < deadline:
        if rx.pump(0.05) is None:
            break
    if rx.line(row) != text.rstrip():
        raise AssertionError("row %d is %r, not %r:\n%s" % (row, rx.line(row), text, rx.text()))


class ChannelPrompt(Rx11TestCase):
    """Item 9 of the main menu reads the channel with the number prompt."""

    def type_keys(self, rx, steps):
        """Types each key of `steps` (an escape sequence in one piece) and waits until the
        entry field shows what follows it, so that a lone Esc is told from a sequence."""
        for key, shown in steps:
            rx.keys(key)
            expect_line(rx, PROMPT_ROW, PROMPT + shown)

    def enter_channel(self, rx, steps):
        rx.keys("9")
        rx.expect(PROMPT)
        self.type_keys(rx, steps)
        rx.keys("\r")

    def expect_channel(self, rx, channel):
        rx.expect("System exclusive channel: %d" % channel)
        rx.expect("Select 1-9, Q to Quit : ")

    def test_editing_keys_of_the_terminal(self):
        cases = [
            ("Backspace as DEL", [("1", "1"), ("2", "12"), ("\x7f", "1"), ("5", "15")], 15),
            ("Backspace as ^H", [("1", "1"), ("2", "12"), ("\x08", "1"), ("5", "15")], 15),
            ("Ctrl-S", [("1", "1"), ("9", "19"), ("\x13", "1"), ("6", "16")], 16),
            ("a lone Esc", [("9", "9"), ("9", "99"), ("\x1b", ""), ("3", "3")], 3),
            ("Ctrl-A", [("9", "9"), ("9", "99"), ("\x01", ""), ("3", "3")], 3),
            ("Tab", [("\t", ""), ("5", "5")], 5),
            ("arrow keys", [("1", "1"), ("\x1b[A", "1"), ("\x1b[D", "1"), ("2", "12")], 12),
            ("function keys", [("1", "1"), ("\x1bOP", "1"), ("\x1b[15~", "1"), ("2", "12")], 12),
        ]
        for name, steps, channel in cases:
            with self.subTest(name):
                rx = self.start()
                rx.expect("Select 1-9")
                self.enter_channel(rx, steps)
                self.expect_channel(rx, channel)
                rx.keys("q")
                self.assertEqual(rx.wait_exit(), 0)

    def test_recall_keys_bring_back_the_line_typed_at_the_last_prompt(self):
        rx = self.start()
        rx.expect("Select 1-9")
        self.enter_channel(rx, [("1", "1"), ("6", "16")])
        self.expect_channel(rx, 16)
        self.enter_channel(rx, [("\x06", "16"), ("\x13", "1"), ("2", "12")])
        self.expect_channel(rx, 12)
        self.enter_channel(rx, [("\x04", "1")])
        self.expect_channel(rx, 1)
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)

    def test_a_refused_entry_blanks_the_field_and_waits_at_the_same_place(self):
        rx = self.start()
        rx.expect("Select 1-9")
        self.enter_channel(rx, [("2", "2"), ("5", "25"), ("7", "257")])
        expect_line(rx, PROMPT_ROW, PROMPT)
        self.assertEqual(rx.cursor(), (len(PROMPT) + 1, PROMPT_ROW))
        self.type_keys(rx, [("$", "$"), ("a", "$a")])
        rx.keys("\r")
        self.expect_channel(rx, 10)
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)

    def test_ctrl_c_while_a_line_is_typed_ends_with_255(self):
        rx = self.start()
        rx.expect("Select 1-9")
        rx.keys("9")
        rx.expect(PROMPT)
        self.type_keys(rx, [("1", "1")])
        rx.keys("\x03")
        self.assertEqual(rx.wait_exit(), 255)
        self.assertEqual(rx.stderr(), "^C\n")

if __name__ == "__main__":
    unittest.main()
