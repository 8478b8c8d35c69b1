"""A dump damaged on the way in, as a noisy cable leaves it: one data bit flipped, so that its
checksum no longer matches. The commands refuse it unless told to ignore the checksum, and the
menus store it with a warning and ask before they send it."""

import os
import unittest

import harness
from harness import PATTERN_DESC, PATTERN_SIZE, RECORD
from test_commands import Command, CommandTestCase, request

DATA_BYTE = 4000  # the byte whose low bit the cable flipped


def damaged_dump():
    dump = bytearray(harness.pattern_dump(13, 2))
    dump[DATA_BYTE] ^= 0x01
    return bytes(dump)


def damage_line(dump):
    data = dump[6:-2]
    return ("rx11: the pattern/song dump is damaged: its checksum is %02X, its data need %02X"
            % (dump[-2], -sum(data) & 0x7F))


class DamagedDumpCommands(CommandTestCase):
    def test_a_damaged_backup_from_a_peer_is_refused_then_taken_with_ignore_checksum(self):
        self.init_bank_file()
        empty = self.bank_file()
        dump = damaged_dump()
        peer = self.peer()
        backup = Command(["backup", "pattern", "4", "--midi", peer.path], self.dir)
        status, _, err = self.answer(peer, backup, request("pattern", 0), dump)
        self.assertEqual((status, err), (65, damage_line(dump) + "\n"))
        self.assertEqual(self.bank_file(), empty)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "RX11.DAT.bak")))

        peer.take()
        backup = Command(["backup", "pattern", "4", "--ignore-checksum", "--description", "Noisy",
                          "--midi", peer.path], self.dir)
        status, _, err = self.answer(peer, backup, request("pattern", 0), dump)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, damage_line(dump) + "\nrx11: saved the pattern/song dump (8210 bytes) "
                              "into bank 4 of RX11.DAT\n")
        self.assertEqual(self.bank_file()[4 * RECORD:4 * RECORD + PATTERN_SIZE], dump)
        status, out, _ = self.rx11("list")
        self.assertEqual(status, 0)
        self.assertEqual(out.splitlines()[4].split(), ["4", "Noisy", "(damaged)", "-"])

        # Restored, nothing goes out; sent with its checksum ignored, the simulated RX11 takes
        # what it is given and hands it back, which the check calls a difference.
        peer.take()
        restore = Command(["restore", "pattern", "4", "--midi", peer.path], self.dir)
        self.assertEqual(restore.finish(), (65, "", damage_line(dump) + "\n"))
        peer.pump(0.2)
        self.assertEqual(bytes(peer.received), b"")
        status, _, err = self.rx11("restore", "pattern", "4", "--verify", "--ignore-checksum",
                                   "--midi", "sim", env={"RX11_SIM_FAST": "1"})
        self.assertEqual(status, 65)
        self.assertEqual(err, damage_line(dump) + "\n" + damage_line(dump).replace(
            "the pattern/song dump is damaged", "the RX11 returned a damaged pattern/song dump")
            + "\n")

    def test_a_damaged_syx_file_is_neither_imported_nor_sent_unless_its_checksum_is_ignored(self):
        self.init_bank_file()
        empty = self.bank_file()
        dump = damaged_dump()
        with open(os.path.join(self.dir, "noisy.syx"), "wb") as f:
            f.write(dump)
        self.assertEqual(self.rx11("import", "pattern", "2", "noisy.syx"),
                         (65, "", damage_line(dump) + "\n"))
        self.assertEqual(self.bank_file(), empty)
        peer = self.peer()
        self.assertEqual(self.rx11("send", "noisy.syx", "--midi", peer.path),
                         (65, "", damage_line(dump) + "\n"))
        peer.pump(0.2)
        self.assertEqual(bytes(peer.received), b"")

        status, _, err = self.rx11("send", "noisy.syx", "--ignore-checksum", "--midi", peer.path)
        self.assertEqual(status, 0, err)
        self.assertTrue(err.startswith(damage_line(dump) + "\nrx11: sent 1 message"), err)
        self.assertEqual(peer.wait_for_bytes(PATTERN_SIZE), dump)


class DamagedDumpMenus(harness.Rx11TestCase):
    def test_a_damaged_capture_is_stored_with_a_warning_and_sent_only_after_yes(self):
        path = self.init_bank_file()
        dump = damaged_dump()
        peer = self.peer()
        rx = self.start_pattern_capture(peer)
        harness.send_in_pieces(peer, rx, dump)
        rx.expect("Select a Pattern/Song Bank Number (0-9, Q to Quit) : ")
        self.assertEqual(rx.line(12), "Warning: this Pattern/Song Data Dump is damaged (its "
                                      "checksum is wrong).")
        rx.keys("5")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("Noisy\r")
        self.wait_for_dump_menu(rx)
        with open(path, "rb") as f:
            record = f.read()[5 * RECORD:6 * RECORD]
        self.assertEqual(record[:PATTERN_SIZE], dump)
        self.assertEqual(record[PATTERN_DESC:PATTERN_DESC + 6], b"\x05Noisy")

        for answer, sent in (("n", b""), ("y", dump)):
            peer.take()
            rx.keys("1")
            rx.expect("5 - Noisy")
            rx.keys("5")
            rx.expect("Bank 5 holds a damaged Pattern/Song Data Dump. Send it anyway (Y/N)? ")
            rx.keys(answer)
            if sent:
                self.assertEqual(peer.wait_for_bytes(PATTERN_SIZE, timeout=20), sent)
            self.wait_for_dump_menu(rx)
            peer.pump(0.2)
            self.assertEqual(bytes(peer.received), sent, answer)
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
