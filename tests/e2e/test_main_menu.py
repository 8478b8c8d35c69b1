"""The main menu in a real 80x25 terminal, with a pseudo-terminal MIDI peer."""

import os
import pty
import signal
import termios
import unittest

from harness import Rx11TestCase

MENU = [
    "",
    "RX11 Main Menu:",
    None,  # the notice line, checked separately
    "1. System Exclusive Data Transfer Menu",
    "2. Parameter Change Menu",
    "3. Select Song Number",
    "4. Send Timing Clock",
    "5. Send Start Message",
    "6. Send Continue Message",
    "7. Send Stop Message",
    "8. Send System Exclusive Break Message",
    "9. Change System Exclusive MIDI Channel",
    "",
    "Select 1-9, Q to Quit :",
]


def fresh_terminal_modes():
    """The modes of a new pseudo terminal: what the program's terminal had before it ran."""
    master, slave = pty.openpty()
    try:
        return termios.tcgetattr(slave)
    finally:
        os.close(master)
        os.close(slave)


class MainMenuScreen(Rx11TestCase):
    def test_menu_is_drawn_exactly_white_on_black(self):
        rx = self.start()
        rx.expect("Select 1-9, Q to Quit : ")
        rx.settle()
        for row, text in enumerate(MENU, start=1):
            if text is not None:
                self.assertEqual(rx.line(row), text, "row %d" % row)
        self.assertEqual(
            rx.line(3), "MIDI: built-in simulated RX11 (no device)   System exclusive channel: 1")
        self.assertEqual(rx.lines()[14:], [""] * 11)
        self.assertEqual(rx.cursor(), (25, 14))
        self.assertEqual(rx.colours(2, 1), ("white", "black"))
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)

    def test_notice_line_names_the_device_and_channel(self):
        peer = self.peer()
        rx = self.start("--midi", peer.path, "12")
        rx.expect("Select 1-9")
        self.assertEqual(rx.line(3), "MIDI: %s   System exclusive channel: 12" % peer.path)
        rx.keys("Q")
        self.assertEqual(rx.wait_exit(), 0)


class MainMenuMessages(Rx11TestCase):
    CASES = [
        # (channel argument, keys, bytes the instrument receives)
        (None, "4", [0xF8]),
        (None, "5", [0xFA]),
        (None, "6", [0xFB]),
        (None, "7", [0xFC]),
        (None, "8", [0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7]),
        ("16", "8", [0xF0, 0x43, 0x1F, 0x03, 0x7E, 0x00, 0xF7]),
        (None, "37", [0xF3, 0x07]),
        (None, "3q", []),
        (None, "9" + "3\r" + "8", [0xF0, 0x43, 0x12, 0x03, 0x7E, 0x00, 0xF7]),
        (None, "0a8", [0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7]),
    ]

    def test_each_item_sends_its_exact_bytes(self):
        for channel, keys, expected in self.CASES:
            with self.subTest(channel=channel, keys=keys):
                peer = self.peer()
                args = ["--midi", peer.path] + ([channel] if channel else [])
                rx = self.start(*args)
                rx.expect("Select 1-9")
                rx.keys(keys, pause=0.05)
                rx.settle()
                rx.keys("q")
                self.assertEqual(rx.wait_exit(), 0)
                self.assertEqual(list(peer.settle(0.1)), expected)

    def test_item_9_shows_the_channel_and_refuses_a_bad_entry(self):
        peer = self.peer()
        rx = self.start("--midi", peer.path, "16")
        rx.expect("Select 1-9")
        rx.keys("9")
        rx.expect("Enter the new System Exclusive MIDI Channel (1-16) : ")
        self.assertEqual(rx.line(18), "The Current System Exclusive MIDI Channel is 16.")
        self.assertEqual(rx.line(19), "")
        rx.keys("17\r")
        rx.settle()
        self.assertEqual(rx.line(20), "Enter the new System Exclusive MIDI Channel (1-16) :")
        rx.keys("1\r")
        rx.expect("System exclusive channel: 1")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)
        self.assertEqual(peer.settle(0.1), b"")


class Keys(Rx11TestCase):
    PROMPT = "Select 1-9, Q to Quit : "

    # The menu echoes each code it refuses at the prompt: an extended key's scan code shows as
    # its character, a control code as its glyph.
    CASES = [
        # (bytes the terminal sends, what the prompt shows last)
        (b"\x1b[A", "H"),                # Up, xterm
        (b"\x1bOB", "P"),                # Down, application cursor mode
        (b"\x1b[1;5D", "K"),             # Ctrl-Left
        (b"\x1b[1;2C", "M"),             # Shift-Right
        (b"\x1b[1~", "G"),               # Home, Linux console
        (b"\x1b[4~", "O"),               # End
        (b"\x1b[5~", "I"),               # PgUp
        (b"\x1b[2~", "R"),               # Ins
        (b"\x1b[3~", "S"),               # Del
        (b"\x1bOP", ";"),                # F1
        (b"\x1b[[E", "?"),               # F5, Linux console
        (b"\x1b[24~", "\u00e5"),         # F12, scan code 86h
        (b"\x13", "\u203c"),             # Ctrl-S reaches the program: no flow control
        (b"\x11", "\u25c4"),             # Ctrl-Q
        ("\u00e9".encode(), "\u00e9"),    # typed UTF-8 becomes code page 437 82h
    ]

    def test_keys_reach_the_menu_as_pc_codes(self):
        rx = self.start()
        rx.expect(self.PROMPT)
        for sent, shown in self.CASES:
            with self.subTest(sent=sent):
                rx.keys("x")
                rx.expect(self.PROMPT + "X")
                rx.keys(sent)
                rx.expect(self.PROMPT + shown)
        self.assertIn("RX11 Main Menu:", rx.text())
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)

    def test_a_key_that_changes_nothing_sends_close_to_nothing(self):
        rx = self.start()
        rx.expect(self.PROMPT)
        rx.keys("x")
        rx.expect(self.PROMPT + "X")
        rx.settle()
        before = len(rx.output)
        rx.keys("x")
        rx.keys("y")
        rx.expect(self.PROMPT + "Y")
        rx.settle()
        self.assertLess(len(rx.output) - before, 64, bytes(rx.output[before:]))
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)

    def test_a_lone_esc_is_the_esc_key(self):
        rx = self.start()
        rx.expect(self.PROMPT)
        rx.keys("\x1b")
        rx.expect(self.PROMPT + "\u2190")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)

    def test_line_editing_keys_at_a_number_prompt(self):
        rx = self.start("16")
        for typed, channel in [
                (b"12\x7f\n", 1),                       # DEL and LF
                (b"35\x08\r", 3),                       # BS and CR
                (b"1\x1b[A\x1b[D\x1bOB\x1b[3~2\r", 12),  # cursor keys and Del are ignored
                (b"\x1b[1;5C7\x1b[24~\r", 7)]:
            with self.subTest(typed=typed):
                rx.expect(self.PROMPT)
                rx.keys("9")
                rx.expect("Enter the new System Exclusive MIDI Channel (1-16) : ")
                rx.keys(typed)
                rx.expect("System exclusive channel: %d" % channel)
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)


class TerminalTypes(Rx11TestCase):
    # The menu is bright white on black: a 16-colour terminal gets the bright colour, an
    # 8-colour one bold white, one without colour plain text.
    CASES = [
        # (TERM, a byte string in the output, one that must not be there)
        ("xterm-256color", b"\x1b[97m", b"\x1b[0;1m"),
        ("xterm", b"\x1b[0;1m", b"\x1b[97m"),
        ("vt100", b"RX11 Main Menu:", b"\x1b[3"),
    ]

    def test_colours_follow_what_the_terminal_can_show(self):
        for term, present, absent in self.CASES:
            with self.subTest(term=term):
                rx = self.start(env={"TERM": term})
                rx.expect("Select 1-9, Q to Quit : ")
                self.assertEqual(rx.line(2), "RX11 Main Menu:")
                rx.keys("q")
                self.assertEqual(rx.wait_exit(), 0)
                self.assertIn(present, bytes(rx.output))
                self.assertNotIn(absent, bytes(rx.output))

    # (TERM, None for unset; how the message names it)
    UNUSABLE = [
        ("dumb", "dumb"),
        ("no-such-terminal", "no-such-terminal"),
        ("no-such\x1b[2J", "no-such?[2J"),
        ("", ""),
        (None, ""),
    ]

    def test_a_terminal_that_cannot_place_the_cursor_is_refused_before_it_is_taken(self):
        for term, shown in self.UNUSABLE:
            with self.subTest(term=term):
                rx = self.start(env={"TERM": term})
                self.assertEqual(rx.wait_exit(), 1)
                self.assertEqual(
                    rx.stderr(),
                    "rx11: the terminal (TERM=%s) cannot show the menus; "
                    "use a terminal such as xterm\n" % shown)
                self.assertEqual(bytes(rx.output), b"")
                self.assertEqual(rx.modes(), fresh_terminal_modes())

    def test_the_command_line_and_the_midi_device_are_checked_before_the_terminal(self):
        rx = self.start("17", env={"TERM": "dumb"})
        self.assertEqual(rx.wait_exit(), 64)
        self.assertIn("system-exclusive channel", rx.stderr())
        rx = self.start("--midi", "/nonexistent/midi", env={"TERM": "dumb"})
        self.assertEqual(rx.wait_exit(), 69)
        self.assertIn("/nonexistent/midi", rx.stderr())


class TerminalSize(Rx11TestCase):
    def test_a_terminal_below_80x24_shows_the_request_until_it_is_enlarged(self):
        rx = self.start(rows=23, columns=80)
        rx.expect("The terminal is 80x23; please enlarge it to 80x24")
        self.assertNotIn("Main Menu", rx.text())
        rx.resize(24, 80)
        rx.expect("Select 1-9, Q to Quit : ")
        self.assertEqual(rx.line(2), "RX11 Main Menu:")
        self.assertNotIn("enlarge", rx.text())
        rx.resize(25, 79)
        rx.expect("The terminal is 79x25; please enlarge it to 80x24")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)

    def test_a_larger_terminal_shows_the_screen_at_its_top_left(self):
        rx = self.start(rows=30, columns=100)
        rx.expect("Select 1-9, Q to Quit : ")
        self.assertEqual(rx.line(2), "RX11 Main Menu:")
        self.assertEqual(rx.cursor(), (25, 14))
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)


class Endings(Rx11TestCase):
    def test_ctrl_c_ends_with_255_and_restores_the_terminal(self):
        for how in ("key", "SIGINT"):
            with self.subTest(how=how):
                rx = self.start()
                rx.expect("Select 1-9")
                if how == "key":
                    rx.keys("\x03")
                else:
                    rx.send_signal(signal.SIGINT)
                self.assertEqual(rx.wait_exit(), 255)
                self.assertEqual(rx.stderr(), "^C\n")
                output = bytes(rx.output)
                self.assertIn(b"^C", output[:output.rindex(b"\x1b[?1049l")])
                self.assertEqual(rx.modes(), fresh_terminal_modes())

    def test_termination_signals_end_with_128_plus_the_signal(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
                    signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU):
            with self.subTest(signal=sig):
                rx = self.start()
                rx.expect("Select 1-9")
                rx.send_signal(sig)
                self.assertEqual(rx.wait_exit(), 128 + sig)
                self.assertIn(b"\x1b[?1049l", bytes(rx.output))
                self.assertEqual(rx.modes(), fresh_terminal_modes())

    def test_every_other_signal_that_ends_it_gives_the_terminal_back_first(self):
        for sig in (signal.SIGABRT, signal.SIGRTMIN + 3):
            with self.subTest(signal=sig):
                rx = self.start()
                rx.expect("Select 1-9")
                rx.send_signal(sig)
                # Killed by the signal itself, as its default action ends a program.
                self.assertEqual(rx.wait_exit(), -sig)
                self.assertIn(b"\x1b[?1049l", bytes(rx.output))
                self.assertEqual(rx.modes(), fresh_terminal_modes())

    def test_the_terminal_hanging_up_ends_the_program_as_sighup(self):
        rx = self.start()
        rx.expect("Select 1-9")
        rx.hang_up()
        self.assertEqual(rx.wait_exit(), 128 + signal.SIGHUP)

    def test_q_leaves_the_alternate_screen(self):
        rx = self.start()
        rx.expect("Select 1-9")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)
        output = bytes(rx.output)
        self.assertLess(output.index(b"\x1b[?1049h"), output.rindex(b"\x1b[?1049l"))
        self.assertEqual(rx.stderr(), "")
        self.assertEqual(rx.modes(), fresh_terminal_modes())


if __name__ == "__main__":
    unittest.main()
