"""The parameter change menu in a real 80x25 terminal, with a pseudo-terminal MIDI peer."""

import time
import unittest

from harness import Rx11TestCase


def sysex_break(channel):
    return bytes([0xF0, 0x43, 0x10 + channel, 0x03, 0x7E, 0x00, 0xF7])


def parameter_change(channel, parameter, value):
    return bytes([0xF0, 0x43, 0x10 + channel, 0x03, parameter, value, 0xF7])


class ParameterMenu(Rx11TestCase):
    def enter(self, channel_argument):
        """Starts rx11 on a MIDI peer and enters the parameter menu; returns (rx, peer)."""
        peer = self.peer()
        rx = self.start("--midi", peer.path, channel_argument)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("2")
        rx.expect("Parameter Change Selection Menu:")
        channel = int(channel_argument) - 1
        self.assertTrue(peer.wait_for(sysex_break(channel)), peer.received.hex(" "))
        self.assertEqual(peer.take(), sysex_break(channel))
        return rx, peer

    def leave(self, rx):
        rx.keys("q")
        rx.expect("RX11 Main Menu:")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)

    def wait_until_row_empty(self, rx, row, timeout=5.0):
        """Waits for the menu's next pass to clear what an item left on `row`."""
        deadline = time.monotonic() + timeout
        while rx.line(row) and time.monotonic() < deadline:
            rx.pump(0.05)
        self.assertEqual(rx.line(row), "", rx.text())

    def assert_window(self, rx, first, last, background):
        for row in range(first, last + 1):
            for column in (1, 40, 80):
                self.assertEqual(rx.colours(row, column)[1], background,
                                 "row %d column %d" % (row, column))

    def test_drum_channel_is_sent_one_lower_than_entered(self):
        rx, peer = self.enter("3")
        self.assertEqual(rx.line(14), "Select 1-9, Q to Quit :")
        rx.keys("1")
        rx.expect("Select a Drum (A-P, Q to Quit) : ")
        rx.settle()
        self.assertEqual(
            rx.line(20), "A - SD1            E - HH OPEN        I - SD2            M - HH CLOSED")
        self.assertEqual(
            rx.line(23), "D - BD1            H - SHAKER         L - BD2            P - CLAPS")
        self.assert_window(rx, 20, 25, "cyan")
        self.assertEqual(rx.colours(20, 1)[0], "black")
        self.assert_window(rx, 15, 19, "black")
        rx.keys("c")
        rx.expect("Enter the MIDI Channel (1-16) : ")
        self.assertEqual(rx.line(16), "Enter the MIDI Channel (1-16) :")
        self.assertEqual(rx.line(25), "Select a Drum (A-P, Q to Quit) : C")
        rx.keys("17\r")
        rx.settle()
        self.assertEqual(peer.settle(0.1), b"")
        rx.keys("10\r")
        rx.expect("Parameter Change Selection Menu:")
        self.assertTrue(peer.wait_for(parameter_change(2, 0x02, 0x09)), peer.received.hex(" "))
        self.leave(rx)
        self.assertEqual(peer.settle(0.1), parameter_change(2, 0x02, 0x09))

    def test_instrument_change_from_the_group_and_variation_windows(self):
        rx, peer = self.enter("1")
        rx.keys("7")
        rx.expect("Select a Drum (1-9, Q to Quit) : ")
        rx.settle()
        self.assertEqual(rx.line(21), "1 - SD1               4 - BD2               7 - COWBELL")
        self.assert_window(rx, 21, 25, "cyan")
        rx.keys("2")
        rx.expect("Select a Drum (1-8, Q to Quit) : ")
        rx.settle()
        self.assertEqual(
            rx.line(16), "1 - HEAVY          3 - LIGHT          5 - HI TUNE 2      7 - HI TUNE 4")
        self.assertEqual(
            rx.line(17), "2 - MEDIUM         4 - HI TUNE 1      6 - HI TUNE 3      8 - HI TUNE 5")
        self.assert_window(rx, 16, 19, "magenta")
        self.assertEqual(rx.colours(16, 1)[0], "black")
        self.assert_window(rx, 20, 20, "black")
        self.assert_window(rx, 21, 25, "cyan")
        rx.keys("9")
        rx.settle()
        self.assertEqual(peer.settle(0.1), b"")
        rx.keys("8")
        rx.expect("Parameter Change Selection Menu:")
        self.assertTrue(peer.wait_for(parameter_change(0, 0x75, 0x07)), peer.received.hex(" "))
        self.leave(rx)
        self.assertEqual(peer.settle(0.1), parameter_change(0, 0x75, 0x07))

    def test_q_at_the_drum_sends_nothing_and_redraws_the_menu(self):
        rx, peer = self.enter("16")
        rx.keys("5")
        rx.expect("Select a Drum (A-P, Q to Quit) : ")
        rx.keys("q")
        self.wait_until_row_empty(rx, 25)
        rx.settle()
        self.assertEqual(rx.lines()[14:], [""] * 11)
        self.leave(rx)
        self.assertEqual(peer.settle(0.1), b"")


if __name__ == "__main__":
    unittest.main()
