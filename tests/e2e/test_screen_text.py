"""Every byte the screen can hold, as the user's terminal shows it: bank descriptions read from
RX11.DAT hold all 256 byte values, and the bank lists show them."""

import codecs
import os
import unicodedata
import unittest

from harness import PATTERN_DESC, RECORD, Rx11TestCase

PARAM_DESC = 8432
DESCRIPTION = 25

# The pictures the PC shows for the control codes, by their Unicode names; 00 shows blank.
CONTROL_PICTURES = [
    "SPACE", "WHITE SMILING FACE", "BLACK SMILING FACE", "BLACK HEART SUIT",
    "BLACK DIAMOND SUIT", "BLACK CLUB SUIT", "BLACK SPADE SUIT", "BULLET",
    "INVERSE BULLET", "WHITE CIRCLE", "INVERSE WHITE CIRCLE", "MALE SIGN",
    "FEMALE SIGN", "EIGHTH NOTE", "BEAMED EIGHTH NOTES", "WHITE SUN WITH RAYS",
    "BLACK RIGHT-POINTING POINTER", "BLACK LEFT-POINTING POINTER", "UP DOWN ARROW",
    "DOUBLE EXCLAMATION MARK", "PILCROW SIGN", "SECTION SIGN", "BLACK RECTANGLE",
    "UP DOWN ARROW WITH BASE", "UPWARDS ARROW", "DOWNWARDS ARROW", "RIGHTWARDS ARROW",
    "LEFTWARDS ARROW", "RIGHT ANGLE", "LEFT RIGHT ARROW", "BLACK UP-POINTING TRIANGLE",
    "BLACK DOWN-POINTING TRIANGLE",
]


def cp437_glyph(byte):
    """What a UTF-8 terminal shows for a code page 437 byte: Python's codec for the printable
    bytes, the PC's pictures for the control codes 00-1F and 7F (the codec keeps those as
    controls)."""
    if byte < 0x20:
        return unicodedata.lookup(CONTROL_PICTURES[byte])
    if byte == 0x7F:
        return unicodedata.lookup("HOUSE")
    return codecs.decode(bytes([byte]), "cp437")


def ascii_or_question_mark(byte):
    """What a terminal in a locale other than UTF-8 shows for a byte."""
    return chr(byte) if 0x20 <= byte < 0x7F else "?"


class EveryByte(Rx11TestCase):
    """Bank k's pattern/song description holds the bytes 25k to 25k+24 (k = 0-9); bank 0's
    parameter description holds the last six, 250-255."""

    def setUp(self):
        super().setUp()
        banks = bytearray(10 * RECORD)
        for bank in range(10):
            chars = bytes(range(bank * DESCRIPTION, (bank + 1) * DESCRIPTION))
            at = bank * RECORD + PATTERN_DESC
            banks[at:at + 1 + DESCRIPTION] = bytes([DESCRIPTION]) + chars
        banks[PARAM_DESC:PARAM_DESC + 7] = bytes([6]) + bytes(range(250, 256))
        with open(os.path.join(self.dir, "RX11.DAT"), "wb") as f:
            f.write(banks)

    def shown(self, locale):
        """The 256 characters of the two bank lists, in byte order."""
        rx = self.start(env={"LANG": locale, "LC_ALL": locale})
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select a Pattern/Song Bank Number (0-9, Q to Quit) : ")
        rx.settle()
        rows = [rx.screen.display[13 + bank] for bank in range(10)]
        rx.keys("q")
        self.wait_for_dump_menu(rx)
        rx.keys("3")
        rx.expect("Select a Paramater Bank Number (0-9, Q to Quit) : ")
        rx.settle()
        rows.append(rx.screen.display[13][:4 + 6])
        rx.keys("q")
        self.wait_for_dump_menu(rx)
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)
        for bank, row in enumerate(rows):
            self.assertEqual(row[:4], "%d - " % (bank % 10), row)
        return "".join(row[4:4 + DESCRIPTION] for row in rows), bytes(rx.output)

    def test_a_utf8_terminal_shows_the_code_page_437_glyph_of_every_byte(self):
        shown, _ = self.shown("C.UTF-8")
        for byte in range(256):
            with self.subTest(byte="%02X" % byte):
                self.assertEqual(shown[byte], cp437_glyph(byte))

    def test_another_locale_shows_ascii_and_a_question_mark_for_every_other_byte(self):
        shown, output = self.shown("C")
        for byte in range(256):
            with self.subTest(byte="%02X" % byte):
                self.assertEqual(shown[byte], ascii_or_question_mark(byte))
        self.assertEqual([b for b in output if b >= 0x80], [])


if __name__ == "__main__":
    unittest.main()
