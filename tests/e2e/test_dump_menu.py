"""The dump menu and the bank file, with the built program in a real terminal."""

import os
import unittest

import harness
from harness import PATTERN_DESC, PATTERN_SIZE, RECORD, Rx11TestCase, run_plain

PARAM_DUMP = 8236
PARAM_SIZE = 196
PARAM_DESC = 8432


def pattern_dump():
    return harness.pattern_dump(5, 3)


class InitOption(Rx11TestCase):
    def test_init_creates_ten_empty_banks_and_never_replaces_a_file(self):
        result = run_plain(["--init"], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"rx11: created RX11.DAT with ten empty banks\n")
        path = os.path.join(self.dir, "RX11.DAT")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), bytes(84580))
        with open(path, "wb") as f:
            f.write(b"mine")
        again = run_plain(["--init"], cwd=self.dir)
        self.assertEqual(again.returncode, 73)
        self.assertEqual(again.stderr, b"rx11: cannot create RX11.DAT: File exists\n")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"mine")


class DumpMenuFile(Rx11TestCase):
    def test_missing_file_ends_the_program_with_runtime_error_2(self):
        peer = self.peer()
        rx = self.start("--midi", peer.path)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        self.assertEqual(rx.wait_exit(), 2)
        self.assertIn("Runtime error 002 at 0001:0000.", rx.text())
        self.assertEqual(rx.stderr(), "Runtime error 002 at 0001:0000.\n"
                         "rx11: there is no RX11.DAT in this directory; rx11 --init creates one\n")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "RX11.DAT.lock")))
        self.assertTrue(peer.wait_for([0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7]))

    def test_a_second_instance_cannot_open_the_file_the_first_holds(self):
        self.init_bank_file()
        first = self.start()
        first.expect("Select 1-9, Q to Quit : ")
        first.keys("1")
        first.expect("Select 1-4, Q to Quit : ")
        second = self.start()
        second.expect("Select 1-9, Q to Quit : ")
        second.keys("1")
        self.assertEqual(second.wait_exit(), 5)
        self.assertEqual(second.stderr(), "Runtime error 005 at 0006:0000.\n")
        first.keys("q")
        first.expect("Select 1-9, Q to Quit : ")
        first.keys("q")
        self.assertEqual(first.wait_exit(), 0)


class DumpMenuTransfer(Rx11TestCase):
    def test_a_saved_pattern_dump_is_stored_and_sent_back_on_the_channel(self):
        path = self.init_bank_file()
        peer = self.peer()
        rx = self.start("--midi", peer.path, "3")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        self.assertTrue(peer.wait_for([0xF0, 0x43, 0x12, 0x03, 0x7E, 0x00, 0xF7]))
        peer.take()

        rx.keys("2")
        self.assertTrue(peer.wait_for([0xF0, 0x43, 0x22, 0x7E, 0xF7]), peer.received.hex())
        rx.expect("Loading Pattern/Song Data Dump from RX11")
        dump = pattern_dump()
        harness.send_in_pieces(peer, rx, dump)
        rx.expect("Select a Pattern/Song Bank Number (0-9, Q to Quit) : ")
        self.assertEqual(rx.colours(14, 1)[1], "cyan")
        self.assertEqual(rx.line(18), "4 -")
        rx.keys("4")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("E2E song\r")
        self.wait_for_dump_menu(rx)

        with open(path, "rb") as f:
            stored = f.read()
        self.assertEqual(len(stored), 10 * RECORD)
        record = stored[4 * RECORD:5 * RECORD]
        self.assertEqual(record[:PATTERN_SIZE], dump)
        self.assertEqual(record[PATTERN_DESC:PATTERN_DESC + 9], b"\x08E2E song")
        others = stored[:4 * RECORD] + record[PATTERN_DESC + 9:] + stored[5 * RECORD:]
        self.assertEqual(others, bytes(len(others)))

        peer.take()
        rx.keys("1")
        rx.expect("4 - E2E song")
        rx.keys("4")
        sent = peer.wait_for_bytes(PATTERN_SIZE, timeout=20)
        self.assertEqual(len(sent), PATTERN_SIZE)
        self.assertEqual(sent, dump[:2] + bytes([0x02]) + dump[3:])
        self.wait_for_dump_menu(rx)
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), stored)

    def test_a_key_during_a_capture_ends_it_and_picks_the_bank(self):
        path = self.init_bank_file()
        peer = self.peer()
        rx = self.start_pattern_capture(peer)
        rx.expect("Loading Pattern/Song Data Dump from RX11")
        part = pattern_dump()[:1500]
        peer.send(part)
        rx.settle()
        self.assertNotIn("Select a Pattern/Song Bank Number", rx.text())
        rx.keys("7")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("cut short\r")
        self.wait_for_dump_menu(rx)
        with open(path, "rb") as f:
            stored = f.read()
        record = stored[7 * RECORD:8 * RECORD]
        # Bytes still unread when the key came are left out, never mixed in: what was captured
        # is a beginning of what was sent, and 0xFF (no MIDI byte) fills the rest.
        captured = record[:PATTERN_SIZE].find(0xFF)
        self.assertGreaterEqual(captured, 0)
        self.assertEqual(record[:PATTERN_SIZE],
                         part[:captured] + bytes([0xFF]) * (PATTERN_SIZE - captured))
        self.assertEqual(record[PATTERN_DESC:PATTERN_DESC + 10], b"\x09cut short")

    def test_a_parameter_dump_from_the_simulated_rx11_is_kept_when_overwriting_is_refused(self):
        path = self.init_bank_file()
        rx = self.start()
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("4")
        rx.expect("Select a Paramater Bank Number (0-9, Q to Quit) : ")
        self.assertEqual(rx.colours(14, 1)[1], "magenta")
        rx.keys("6")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("Kit\r")
        self.wait_for_dump_menu(rx)
        with open(path, "rb") as f:
            stored = f.read()
        param = stored[6 * RECORD + PARAM_DUMP:6 * RECORD + PARAM_DUMP + PARAM_SIZE]
        self.assertEqual(param[:6], bytes([0xF0, 0x43, 0x00, 0x0B, 0x01, 0x3C]))
        self.assertEqual(param[-1], 0xF7)
        self.assertEqual(stored[6 * RECORD + PARAM_DESC:6 * RECORD + PARAM_DESC + 4], b"\x03Kit")

        rx.keys("4")
        rx.expect("Select a Paramater Bank Number (0-9, Q to Quit) : ")
        rx.keys("6")
        rx.expect("Do You Wish to Overwrite Data Bank #6 [Kit] (Y/N) ?")
        rx.keys("x")
        rx.settle()
        self.assertEqual(rx.line(11), "Do You Wish to Overwrite Data Bank #6 [Kit] (Y/N) ?")
        rx.keys("n")
        self.wait_for_dump_menu(rx)
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), stored)


if __name__ == "__main__":
    unittest.main()
