"""The command line of the built program: the channel argument, the MIDI connection it names or
RX11_MIDI names, the checks made before the terminal is taken, --help and --version."""

import os
import re
import unittest

from harness import Rx11TestCase, run_plain

TRY_HELP = "Try 'rx11 --help' for more information.\n"
CHANNEL_REFUSED = ("rx11: the system-exclusive channel must be a number from 1 to 16, not '%s'\n"
                   + TRY_HELP)
UNKNOWN_COMMAND = ("rx11: unknown command '%s'; the commands are list, export, import, backup, "
                   "restore, receive, send, set, apply, start, stop, continue, break, song, "
                   "clock, probe and monitor\n" + TRY_HELP)
NO_DEVICE = "rx11: cannot open MIDI device /nonexistent/midi: No such file or directory\n"
NO_TERMINAL = "rx11: standard input and output must be a terminal\n"
NO_LOG = "rx11: cannot open MIDI log /nonexistent/midi.log: No such file or directory\n"
ALTERNATE_SCREEN = b"\x1b[?1049h"


SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def project_version():
    """The version the top-level CMakeLists.txt gives the project."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(rx11 VERSION ([0-9.]+)", f.read()).group(1)


def licence():
    """The licence's name and its copyright line's year and holder, from LICENSE."""
    with open(os.path.join(SOURCE_DIR, "LICENSE")) as f:
        text = f.read()
    name = text.split()[0]
    year, holder = re.search(r"^Copyright \(c\) (\d+) (.+)$", text, re.M).groups()
    return name, year, holder


class ChannelArgument(Rx11TestCase):
    REFUSED = [
        # (the argument, the refusal, as the message shows the argument)
        (b"0", CHANNEL_REFUSED, "0"),
        (b"17", CHANNEL_REFUSED, "17"),
        (b"$11", CHANNEL_REFUSED, "$11"),
        (b"5x", CHANNEL_REFUSED, "5x"),
        (b" -1", CHANNEL_REFUSED, " -1"),
        (b"", CHANNEL_REFUSED, ""),
        (b"1\t", CHANNEL_REFUSED, "1?"),           # the number conversion refuses a tab
        # A word that is no number was meant as a command.
        (b"x", UNKNOWN_COMMAND, "x"),
        (b"lst", UNKNOWN_COMMAND, "lst"),
        (b"List", UNKNOWN_COMMAND, "List"),
        (b"\x1b[31m", UNKNOWN_COMMAND, "?[31m"),    # control characters are not passed on
        (b"\x07\x7f", UNKNOWN_COMMAND, "??"),
        (b"\x9b" b"2J", UNKNOWN_COMMAND, "?2J"),    # C1 CSI as one byte
    ]

    def test_anything_but_a_number_from_1_to_16_is_refused_with_status_64(self):
        for argument, refusal, shown in self.REFUSED:
            with self.subTest(argument=argument):
                result = run_plain([argument])
                self.assertEqual(result.returncode, 64)
                self.assertEqual(result.stderr.decode(), refusal % shown)
                self.assertEqual(result.stdout, b"")

    ACCEPTED = [("1", 1), ("16", 16), ("$10", 16), ("$0a", 10), (" 7", 7), ("+3", 3)]

    def test_the_channel_is_converted_as_a_number_prompt_converts_it(self):
        for argument, channel in self.ACCEPTED:
            with self.subTest(argument=argument):
                peer = self.peer()
                rx = self.start("--midi", peer.path, argument)
                rx.expect("Select 1-9, Q to Quit : ")
                self.assertEqual(rx.line(3), "MIDI: %s   System exclusive channel: %d"
                                 % (peer.path, channel))
                rx.keys("8")
                self.assertTrue(peer.wait_for([0xF0, 0x43, 0x10 + channel - 1, 0x03, 0x7E]),
                                peer.received.hex(" "))
                rx.keys("q")
                self.assertEqual(rx.wait_exit(), 0)


class MidiEnvironment(Rx11TestCase):
    SIM = "built-in simulated RX11 (no device)"

    def test_rx11_midi_names_the_connection_when_midi_is_absent(self):
        cases = [
            # (RX11_MIDI, whether --midi names the peer, the connection used)
            ("peer", False, "peer"),
            ("", False, "sim"),
            ("/nonexistent/midi", True, "peer"),
        ]
        for variable, option, used in cases:
            with self.subTest(RX11_MIDI=variable, option=option):
                peer = self.peer()
                args = ["--midi", peer.path] if option else []
                rx = self.start(*args, env={"RX11_MIDI": peer.path if variable == "peer"
                                            else variable})
                rx.expect("Select 1-9, Q to Quit : ")
                name = peer.path if used == "peer" else self.SIM
                self.assertEqual(rx.line(3), "MIDI: %s   System exclusive channel: 1" % name)
                rx.keys("4")
                rx.keys("q")
                self.assertEqual(rx.wait_exit(), 0)
                self.assertEqual(peer.settle(0.1), b"\xf8" if used == "peer" else b"")

    def test_a_device_rx11_midi_names_is_opened_as_midi_would_open_it(self):
        result = run_plain([], env={"RX11_MIDI": "/nonexistent/midi"})
        self.assertEqual(result.returncode, 69)
        self.assertEqual(result.stderr.decode(), NO_DEVICE)


class StartUpChecks(Rx11TestCase):
    """The command line (64), then the log file (73), then the MIDI device (69), then the
    terminal (1): the first that fails decides, and nothing of a later one is done."""

    CASES = [
        # (arguments, exit status, standard error, whether new.log is created)
        (["17", "--midi-log", "new.log", "--midi", "/nonexistent/midi"], 64,
         CHANNEL_REFUSED % "17", False),
        (["-5", "--midi-log", "/nonexistent/midi.log"], 64,
         "rx11: unknown option '-5'\n" + TRY_HELP, False),
        (["--midi-log", "/nonexistent/midi.log", "--midi", "/nonexistent/midi"], 73, NO_LOG,
         False),
        (["--midi-log", "new.log", "--midi", "/nonexistent/midi"], 69, NO_DEVICE, True),
        (["--midi-log", "new.log"], 1, NO_TERMINAL, True),
        ([], 1, NO_TERMINAL, False),
        # --midi-in names a port of the stack --midi names.
        (["--midi-log", "new.log", "--midi", "/nonexistent/midi", "--midi-in", "x"], 64,
         "rx11: --midi-in goes with --midi alsa:TEXT or jack:TEXT, not /nonexistent/midi\n"
         + TRY_HELP, False),
        (["backup", "param", "1", "--midi-log", "new.log", "--midi-in", "x"], 64,
         "rx11: --midi-in goes with --midi alsa:TEXT or jack:TEXT, not sim\n" + TRY_HELP, False),
        (["--midi-log", "new.log", "--midi", "jack:drums", "--midi-in", "alsa:drums"], 64,
         "rx11: --midi-in names a port of the stack --midi names, not alsa:drums\n" + TRY_HELP,
         False),
        (["start", "--midi-log", "new.log", "--midi-in", "x"], 64,
         "rx11: --midi-in does not go with start: it listens to nothing\n" + TRY_HELP, False),
    ]

    def test_the_first_failing_check_decides_without_a_terminal(self):
        for args, status, message, log_created in self.CASES:
            with self.subTest(args=args):
                log = os.path.join(self.dir, "new.log")
                if os.path.exists(log):
                    os.remove(log)
                result = run_plain(args, cwd=self.dir)
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stderr.decode(), message)
                self.assertEqual(os.path.exists(log), log_created)

    def test_a_bad_channel_is_refused_before_the_device_is_touched_or_the_terminal_taken(self):
        peer = self.peer()
        rx = self.start("--midi", peer.path, "17")
        self.assertEqual(rx.wait_exit(), 64)
        self.assertEqual(rx.stderr(), CHANNEL_REFUSED % "17")
        self.assertNotIn(ALTERNATE_SCREEN, bytes(rx.output))
        self.assertEqual(peer.settle(0.1), b"")

    def test_a_device_that_cannot_be_opened_is_refused_before_the_terminal_is_taken(self):
        rx = self.start("--midi", "/nonexistent/midi")
        self.assertEqual(rx.wait_exit(), 69)
        self.assertEqual(rx.stderr(), NO_DEVICE)
        self.assertNotIn(ALTERNATE_SCREEN, bytes(rx.output))


class HelpAndVersion(Rx11TestCase):
    OPTIONS = ["  CHANNEL ", "  -p, --midi DEVICE ", "  --midi-in TEXT ", "  --midi-log FILE ",
               "  --channel N ", "  --file PATH ", "  --init ", "  -l, --list-midi ",
               "  -h, --help ", "  --version "]

    def check_usage(self, text):
        lines = text.splitlines()
        self.assertTrue(lines[0].startswith("usage: rx11 [OPTIONS] [CHANNEL] "), lines[0])
        self.assertIn("       rx11 --init | --list-midi | --help | --version", lines)
        for option in self.OPTIONS:
            self.assertTrue(any(line.startswith(option) for line in lines), option)

    # Neither needs a terminal or looks at the channel or the MIDI device.
    NOT_LOOKED_AT = {"RX11_MIDI": "/nonexistent/midi"}

    def test_help_prints_the_usage_on_standard_output_with_status_0(self):
        result = run_plain(["--help", "17"], env=self.NOT_LOOKED_AT)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        self.check_usage(result.stdout.decode())

    USAGE_ERRORS = [
        # (arguments, the line that says what is wrong)
        (["--bogus"], "rx11: unknown option '--bogus'"),
        (["--ver"], "rx11: option '--ver' is ambiguous: --verify or --version"),
        (["-x", "list"], "rx11: unknown option '-x'"),
        (["--midi"], "rx11: option '--midi' needs a value"),
        (["--force=yes", "list"], "rx11: option '--force' takes no value"),
        (["--init", "list"], "rx11: --init does not go with 'list'"),
        (["--list-midi", "--init"], "rx11: --init and --list-midi do not go together"),
        (["--list-midi", "5"], "rx11: --list-midi does not go with '5'"),
        (["--init", "--channel", "3"], "rx11: --channel does not go with --init"),
        (["--list-midi", "--file", "B.DAT"], "rx11: --file does not go with --list-midi"),
        (["backup", "Pattern", "10"], "rx11: BANK must be a number from 0 to 9, not '10'"),
        (["list", "--verify"], "rx11: --verify does not go with list"),
    ]

    def test_a_usage_error_is_one_line_and_where_to_read_more_with_status_64(self):
        for args, line in self.USAGE_ERRORS:
            with self.subTest(args=args):
                result = run_plain(args, cwd=self.dir)
                self.assertEqual((result.returncode, result.stdout), (64, b""))
                self.assertEqual(result.stderr.decode(), line + "\n" + TRY_HELP)
                self.assertEqual(os.listdir(self.dir), [], "nothing was created")

    def test_quiet_goes_with_init_and_silences_its_line(self):
        result = run_plain(["--init", "-q"], cwd=self.dir)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        self.assertEqual(os.path.getsize(os.path.join(self.dir, "RX11.DAT")), 84580)
        refused = run_plain(["-q", "--init"], cwd=self.dir)
        self.assertEqual((refused.returncode, refused.stdout), (73, b""))
        self.assertIn(b"RX11.DAT", refused.stderr, "-q never hides a refusal")

    def test_quiet_goes_with_list_midi_which_prints_its_list_all_the_same(self):
        plain = run_plain(["-l"], env=self.NOT_LOOKED_AT)
        quiet = run_plain(["-q", "-l"], env=self.NOT_LOOKED_AT)
        self.assertEqual(quiet.returncode, 0, quiet.stderr)
        self.assertEqual((quiet.stdout, quiet.stderr), (plain.stdout, plain.stderr))
        self.assertNotEqual(quiet.stdout, b"")

    def test_version_prints_the_project_version_with_status_0(self):
        result = run_plain(["--version", "17"], env=self.NOT_LOOKED_AT)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout.decode().splitlines()[0], "rx11 %s" % project_version())

    def test_version_then_names_the_copyright_and_the_licence_of_license(self):
        name, year, holder = licence()
        lines = run_plain(["--version"]).stdout.decode().splitlines()
        self.assertEqual(lines[1], "Copyright (C) %s %s." % (year, holder))
        self.assertTrue(lines[2].startswith("License %s: " % name), lines[2])


if __name__ == "__main__":
    unittest.main()
