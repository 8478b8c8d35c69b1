"""The main menu in a real 80x25 terminal, with a pseudo-terminal MIDI peer."""

import signal
import unittest

from harness import Rx11TestCase, run_plain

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


class Endings(Rx11TestCase):
    def test_bad_channel_argument_is_refused_before_the_terminal(self):
        peer = self.peer()
        rx = self.start("--midi", peer.path, "17")
        self.assertEqual(rx.wait_exit(), 64)
        self.assertEqual(
            rx.stderr(),
            "rx11: the system-exclusive channel must be a number from 1 to 16, not '17'\n")
        self.assertNotIn(b"\x1b[?1049h", bytes(rx.output))
        self.assertEqual(peer.settle(0.1), b"")

    def test_unknown_option_and_missing_device(self):
        result = run_plain(["-5"])
        self.assertEqual(result.returncode, 64)
        self.assertIn(b"rx11: unknown option '-5'", result.stderr)
        result = run_plain(["--midi", "/nonexistent/midi"])
        self.assertEqual(result.returncode, 69)
        self.assertEqual(result.stderr,
                         b"rx11: cannot open MIDI device /nonexistent/midi: "
                         b"No such file or directory\n")

    def test_no_terminal(self):
        result = run_plain([])
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.startswith(b"rx11: "), result.stderr)

    def test_ctrl_c_ends_with_255_and_restores_the_terminal(self):
        rx = self.start()
        rx.expect("Select 1-9")
        rx.keys("\x03")
        self.assertEqual(rx.wait_exit(), 255)
        self.assertIn("^C", rx.stderr())
        self.assertTrue(bytes(rx.output).rstrip().endswith(b"\x1b[?1049l") or
                        b"\x1b[?1049l" in bytes(rx.output))

    def test_sigterm_ends_with_143(self):
        rx = self.start()
        rx.expect("Select 1-9")
        rx.process.send_signal(signal.SIGTERM)
        self.assertEqual(rx.wait_exit(), 128 + signal.SIGTERM)
        self.assertIn(b"\x1b[?1049l", bytes(rx.output))

    def test_q_leaves_the_alternate_screen(self):
        rx = self.start()
        rx.expect("Select 1-9")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)
        output = bytes(rx.output)
        self.assertLess(output.index(b"\x1b[?1049h"), output.rindex(b"\x1b[?1049l"))
        self.assertEqual(rx.stderr(), "")


if __name__ == "__main__":
    unittest.main()
