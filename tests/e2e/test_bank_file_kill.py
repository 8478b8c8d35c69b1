"""Saves killed with SIGKILL at random moments never leave RX11.DAT short or a record mixed."""

import hashlib
import os
import random
import re
import signal
import time
import unittest

from harness import PATTERN_DESC, PATTERN_SIZE, RECORD, Rx11TestCase

BANKS = 10
FILE_SIZE = BANKS * RECORD
BANK_LIST = "Select a Pattern/Song Bank Number (0-9, Q to Quit) : "
KILLS = 40
KEPT = {"RX11.DAT", "RX11.DAT.bak", ".stderr"}
# What a killed run may leave: a new version or the undo copy's link under a name of its own,
# which the next write removes.
LEFTOVERS = [re.compile(r"RX11\.DAT\.rx11-[A-Za-z0-9]{6}"),
             re.compile(r"RX11\.DAT\.bak\.rx11-[A-Za-z0-9]{6}")]


def records(data):
    return [data[k * RECORD:(k + 1) * RECORD] for k in range(BANKS)]


def leftovers(names):
    """How many names of each leftover kind; None when a name is neither kept nor a leftover."""
    counts = [0] * len(LEFTOVERS)
    for name in set(names) - KEPT:
        kinds = [k for k, pattern in enumerate(LEFTOVERS) if pattern.fullmatch(name)]
        if not kinds:
            return None
        counts[kinds[0]] += 1
    return counts


def saved(old, dump, description):
    """Record `old` after a save of `dump` described `description`: the length byte and the
    characters typed, the character bytes beyond them and the parameter half as they were."""
    text = description.encode()
    new = bytearray(old)
    new[:PATTERN_SIZE] = dump
    new[PATTERN_DESC] = len(text)
    new[PATTERN_DESC + 1:PATTERN_DESC + 1 + len(text)] = text
    return bytes(new)


class KilledSaves(Rx11TestCase):
    def read(self, name="RX11.DAT"):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def start_save(self, bank, description):
        """Starts rx11, goes to the dump menu and saves the simulated RX11's pattern/song dump
        into `bank`: returns the program as the description's Enter is typed."""
        rx = self.start()
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("2")
        rx.expect(BANK_LIST)
        occupied = records(self.read())[bank][PATTERN_DESC] != 0
        rx.keys(str(bank) + ("y" if occupied else "") + description + "\r")
        return rx

    def save_whole(self, bank, description):
        """A save left to finish; returns the seconds from the Enter to the menu drawn again."""
        rx = self.start_save(bank, description)
        typed = time.monotonic()
        self.wait_for_dump_menu(rx)
        took = time.monotonic() - typed
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)
        return took

    def test_every_record_is_the_old_or_the_new_one_after_each_kill(self):
        self.init_bank_file()
        starts = {hashlib.sha256(self.read()).digest()}
        took = self.save_whole(0, "first")
        dump = self.read()[:PATTERN_SIZE]
        self.assertEqual(dump[:4], bytes([0xF0, 0x43, 0x00, 0x7E]))
        # Kills spread from the Enter to the time the menu was seen again after a save.
        window = max(took, 0.005)
        rng = random.Random(11)
        outcomes = {"old": 0, "new": 0}
        for i in range(KILLS):
            before = self.read()
            starts.add(hashlib.sha256(before).digest())
            bank = rng.randrange(BANKS)
            description = "kill %d" % i
            rx = self.start_save(bank, description)
            time.sleep(rng.uniform(0, window))
            rx.send_signal(signal.SIGKILL)
            rx.wait_exit()
            rx.close()

            after = self.read()
            self.assertEqual(len(after), FILE_SIZE, "kill %d" % i)
            old = records(before)
            new = list(old)
            new[bank] = saved(old[bank], dump, description)
            if after == before:
                outcomes["old"] += 1
            else:
                self.assertEqual(after, b"".join(new),
                                 "kill %d: RX11.DAT is neither the old nor the new file" % i)
                outcomes["new"] += 1
            # The copy of a run's start: this run's or, killed while it was made, an earlier
            # one's.
            backup = self.read("RX11.DAT.bak")
            self.assertIn(hashlib.sha256(backup).digest(), starts, "kill %d: RX11.DAT.bak" % i)
            # At most one leftover of each kind, whatever the kills: the next write clears them.
            counts = leftovers(os.listdir(self.dir))
            self.assertIsNotNone(counts, "kill %d: %s" % (i, sorted(os.listdir(self.dir))))
            self.assertLessEqual(max(counts), 1, "kill %d: %s" % (i, sorted(os.listdir(self.dir))))
        print("\n%d kills in a window of %.1f ms: %s" % (KILLS, window * 1000, outcomes))
        # Kills that all landed before the write, or all after it, would prove nothing.
        self.assertGreater(outcomes["old"], 0, outcomes)
        self.assertGreater(outcomes["new"], 0, outcomes)

        # What a kill left behind does not stand in the way of the next save.
        final = self.read()
        self.save_whole(5, "after")
        self.assertEqual(records(self.read())[5], saved(records(final)[5], dump, "after"))
        self.assertEqual(set(os.listdir(self.dir)), KEPT)


if __name__ == "__main__":
    unittest.main()
