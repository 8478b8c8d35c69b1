"""The bash completion: its candidates for command lines, with a fake rx11 on PATH that prints a
fixed --list-midi and records how it was run, to show that the completion runs it with
--list-midi alone.

The completion function is called as bash calls it (COMP_LINE, COMP_POINT, COMP_WORDS,
COMP_CWORD set); a few lines are also typed into an interactive bash in a pseudo terminal,
where readline's own word splitting (at ':' and '=') and quoting apply, and the completed line
is run.
"""

import os
import pty
import select
import subprocess
import tempfile
import time
import unittest

from common import RX11, SOURCE_DIR

COMPLETION = os.path.join(SOURCE_DIR, "completion", "rx11.bash")

PORTS = """\
alsa: not available: there is no ALSA sequencer (/dev/snd/seq: No such file or directory)
jack:a2j
  jack:a2j:UM-ONE [20] (capture): UM-ONE MIDI 1 (in)
jack:rx11 peer
  jack:rx11 peer:out (in)
  jack:rx11 peer:in (out)
jack:system
  jack:system:midi_capture_1 (in)
  jack:system:midi_playback_1 (out)
/dev/snd/midiC1D0   UM-ONE (card 1, device 0)
/dev/midi2
"""
NO_PORTS = """\
alsa: not available: there is no ALSA sequencer (/dev/snd/seq: No such file or directory)
jack: no ports
no MIDI ports or devices found
"""

# The fake program: prints the listing for --list-midi, and records every run's arguments as
# one line, each argument ended by a unit separator.
FAKE = """\
#!/bin/bash
for argument in "$@"; do printf '%s\\037' "$argument"; done >>"$RX11_FAKE_LOG"
echo >>"$RX11_FAKE_LOG"
[ "$*" = --list-midi ] && cat "$RX11_FAKE_PORTS"
exit 0
"""

COMMANDS = ["list", "export", "import", "backup", "restore", "receive", "send", "set", "apply",
            "start", "stop", "continue", "break", "song", "clock", "probe", "monitor"]
OPTIONS = ["-p", "--midi", "--midi-in", "--midi-log", "--channel", "--file", "--description",
           "--force", "--timeout", "--verify", "--listen", "--pause", "--dry-run", "--hex", "--tsv",
           "--ignore-checksum", "--bpm", "--beats", "--start", "--setup", "-q", "--quiet", "-l",
           "--init", "--list-midi", "-h", "--help", "--version"]
# A name that is also a pattern ('a[1].syx' matches 'a1.syx') must come back as it is; the
# folder comes last.
FILES = ["one.syx", "two.syx", "a b.syx", "a[1].syx", "a1.syx", "Loud.SYX", "notes.txt", "sub"]
# What import, which reads a .syx file, is offered: those files and folders.
SYX_FILES = [f for f in FILES if f != "notes.txt"]
DRUMS = list("ABCDEFGHIJKLMNOP") + ["SD1", "TOM1", "TOM2", "BD1", "HH-OPEN", "RIDE", "COWBELL",
                                    "SHAKER", "SD2", "TOM3", "TOM4", "BD2", "HH-CLOSED", "CRASH",
                                    "RIMSHOT", "CLAPS", "all"]
GROUPS = ["SD1", "SD2", "BD1", "BD2", "HH-CLOSED", "HH-OPEN", "COWBELL", "RIMSHOT", "CLAPS"]
BANKS = [str(b) for b in range(10)]
# --midi: the clients, which work as typed whichever way a command goes, not their single
# ports; --midi-in: the clients and the ports to listen to.
UM_ONE = "UM-ONE\\ \\[20\\]\\ \\(capture\\):\\ UM-ONE\\ MIDI\\ 1"
MIDI = ["sim", "jack:a2j", "jack:rx11\\ peer", "jack:system", "/dev/snd/midiC1D0", "/dev/midi2"]
MIDI_IN = ["jack:a2j", "jack:a2j:" + UM_ONE, "jack:rx11\\ peer", "jack:rx11\\ peer:out",
           "jack:system", "jack:system:midi_capture_1"]

# The line typed up to the cursor, and the candidates the completion offers for it (for a
# word with ':' in it, the part after the last ':', which is what readline replaces).
CASES = [
    ("rx11 ", COMMANDS),
    ("rx11 re", ["restore", "receive"]),
    ("rx11 -", OPTIONS),
    ("rx11 --mi", ["--midi", "--midi-in", "--midi-log"]),
    ("rx11 --ver", ["--verify", "--version"]),
    ("rx11 backup ", ["pattern", "param"]),
    ("rx11 --file x.dat restore pa", ["pattern", "param"]),
    ("rx11 --channel=5 -q import param ", BANKS),
    ("rx11 export pattern ", BANKS),
    ("rx11 export pattern 3 ", FILES + ["-"]),
    ("rx11 import param 0 t", ["two.syx"]),
    ("rx11 import param 0 ", SYX_FILES + ["-"]),
    ("rx11 receive pattern ", FILES + ["-"]),
    ("rx11 send ", FILES + ["-"]),
    ("rx11 send n", ["notes.txt"]),
    ("rx11 send -", OPTIONS + ["-"]),
    ("rx11 apply ", FILES + ["-"]),
    ("rx11 st", ["start", "stop"]),
    ("rx11 song ", BANKS),
    ("rx11 set ", ["drum", "volume", "instrument", "sysex-available", "metronome"]),
    ("rx11 set drum ", DRUMS),
    ("rx11 --dry-run set DRUM hh", ["HH-OPEN", "HH-CLOSED"]),
    ("rx11 set drum a ", ["channel", "note", "level", "accent", "pan"]),
    ("rx11 set drum a note ", []),
    ("rx11 set instrument ", GROUPS),
    ("rx11 set instrument hh-open ", ["HH-OPEN-1", "HH-OPEN-2"]),
    ("rx11 set instrument 3 h", ["HEAVY"]),
    ("rx11 set metronome 20 ", ["accented"]),
    ("rx11 set volume ", []),
    ("rx11 clock --bpm ", []),
    ("rx11 clock --bpm 120 --beats 4 --st", ["--start"]),
    ("rx11 send on", ["one.syx"]),
    ("rx11 send a", ["a b.syx", "a[1].syx", "a1.syx"]),
    ("rx11 --midi-log ", FILES),
    ("rx11 monitor --setup ", FILES),
    ("rx11 monitor ", []),
    ("rx11 --file=o", ["one.syx"]),
    ("rx11 list ", []),
    ("rx11 backup pattern 3 ", []),
    ("rx11 send one.syx ", []),
    ("rx11 5 ", []),
    ("rx11 --channel ", [str(c) for c in range(1, 17)]),
    ("rx11 --description ", []),
    ("rx11 --timeout ", []),
    ("rx11 -- ", COMMANDS),
    ("rx11 -- --m", []),
    ("rx11 --midi ", MIDI),
    ("rx11 -q -p ", MIDI),
    ("rx11 --midi /dev/", ["/dev/snd/midiC1D0", "/dev/midi2"]),
    ("rx11 --midi=s", ["sim"]),
    ("rx11 --midi sim:", [str(c) for c in range(1, 17)]),
    ("rx11 -p sim:1", ["1", "10", "11", "12", "13", "14", "15", "16"]),
    ("rx11 --midi=\"sim:2", ["sim:2"]),
    ("rx11 --midi-in sim:", []),
    ("rx11 --midi jack:s", ["system"]),
    ("rx11 --midi jack:system:", []),
    ("rx11 send --midi \"jack:rx", ["jack:rx11 peer"]),
    ("rx11 backup --midi-in ", MIDI_IN),
    ("rx11 backup --midi-in jack:system:", ["midi_capture_1"]),
    ("rx11 backup --midi-in jack:a2j:UM", [UM_ONE]),
    ("rx11 --midi-in \"jack:a2j:", ["jack:a2j:UM-ONE [20] (capture): UM-ONE MIDI 1"]),
]

# A call of the completion function as bash makes it; prints the candidates, each ended by a
# NUL.
CALL = """\
source "$COMPLETION" || exit 1
cd "$FIXTURE" || exit 1
COMP_POINT=${#COMP_LINE}
read -ra COMP_WORDS <<<"$COMP_LINE"
[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_rx11
((${#COMPREPLY[@]} == 0)) || printf '%s\\0' "${COMPREPLY[@]}"
"""


class Fixture:
    """A folder with a few files, and a fake rx11 on PATH with its log."""

    def __init__(self, ports=PORTS):
        self.scratch = tempfile.TemporaryDirectory()
        root = self.scratch.name
        self.folder = os.path.join(root, "work")
        os.makedirs(os.path.join(self.folder, "sub"))
        for name in FILES[:-1]:  # the last is the folder
            open(os.path.join(self.folder, name), "w").close()
        bin_dir = os.path.join(root, "bin")
        os.mkdir(bin_dir)
        fake = os.path.join(bin_dir, "rx11")
        with open(fake, "w") as f:
            f.write(FAKE)
        os.chmod(fake, 0o755)
        self.ports = os.path.join(root, "ports")
        with open(self.ports, "w") as f:
            f.write(ports)
        self.log = os.path.join(root, "log")
        open(self.log, "w").close()
        self.env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"],
                        RX11_FAKE_LOG=self.log, RX11_FAKE_PORTS=self.ports,
                        COMPLETION=COMPLETION, FIXTURE=self.folder, HOME=root)

    def runs(self):
        """The argument lists of every run of the fake, in order."""
        with open(self.log) as f:
            return [line.split("\x1f")[:-1] for line in f.read().splitlines()]

    def complete(self, line):
        result = subprocess.run(["bash", "--norc", "--noprofile", "-c", CALL], text=True,
                                capture_output=True, env=dict(self.env, COMP_LINE=line))
        if result.returncode != 0:
            raise AssertionError(f"{line!r}: {result.stderr}")
        return result.stdout.split("\0")[:-1]

    def close(self):
        self.scratch.cleanup()


class CandidatesTest(unittest.TestCase):
    def setUp(self):
        self.fixture = Fixture()

    def tearDown(self):
        self.fixture.close()

    def test_candidates_for_each_line(self):
        for line, expected in CASES:
            with self.subTest(line=line):
                self.assertEqual(sorted(self.fixture.complete(line)), sorted(expected))

    def test_runs_the_program_only_with_list_midi_and_only_for_a_midi_value(self):
        for line, _ in CASES:
            with self.subTest(line=line):
                before = len(self.fixture.runs())
                self.fixture.complete(line)
                runs = self.fixture.runs()[before:]
                wants_ports = any(o in line for o in ("--midi ", "--midi=", "-p ", "--midi-in "))
                wants_ports = wants_ports and not ("sim:" in line and "--midi-in" not in line)
                self.assertEqual(runs, [["--list-midi"]] if wants_ports else [])

    def test_is_the_completion_of_rx11(self):
        result = subprocess.run(["bash", "--norc", "--noprofile", "-c",
                                 'source "$COMPLETION" && complete -p rx11'],
                                text=True, capture_output=True, env=self.fixture.env)
        self.assertEqual(result.stdout, "complete -F _rx11 rx11\n")


class AgreesWithTheProgramTest(unittest.TestCase):
    """The setting's words the completion offers are those the program takes, as its refusals
    list them."""

    def refusal(self, *setting):
        result = subprocess.run([RX11, "--dry-run", "set", *setting], capture_output=True,
                                text=True)
        self.assertEqual(result.returncode, 64, result.stderr)
        return result.stderr

    def listed(self, *setting):
        """The names in the parentheses of the program's refusal of `setting`."""
        message = self.refusal(*setting)
        return message[message.index("(") + 1:message.index(")")].split()

    def completed(self, line):
        fixture = Fixture()
        try:
            return fixture.complete(line)
        finally:
            fixture.close()

    def test_drums_groups_and_variations(self):
        self.assertEqual(self.completed("rx11 set drum ")[16:-1], self.listed("drum", "?"))
        self.assertEqual(self.completed("rx11 set instrument "),
                         self.listed("instrument", "?"))
        for group in range(1, 10):
            with self.subTest(group=group):
                self.assertEqual(self.completed(f"rx11 set instrument {group} "),
                                 self.listed("instrument", str(group), "?"))

    def test_the_settings_and_the_drum_settings(self):
        for line, setting in [("rx11 set ", ["?"]), ("rx11 set drum a ", ["drum", "a", "?"])]:
            words = self.completed(line)
            message = self.refusal(*setting)
            self.assertEqual([w for w in words if w in message], words, message)


class NoPortsTest(unittest.TestCase):
    def test_only_sim_when_the_system_has_no_ports(self):
        fixture = Fixture(NO_PORTS)
        try:
            self.assertEqual(fixture.complete("rx11 --midi "), ["sim"])
        finally:
            fixture.close()


class InteractiveShell:
    """An interactive bash in a pseudo terminal with the completion loaded."""

    def __init__(self, fixture):
        self.fixture = fixture
        env = dict(fixture.env, PS1="$ ", TERM="dumb", INPUTRC="/dev/null")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(fixture.folder)
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.type('source "$COMPLETION"\n')

    def type(self, text):
        os.write(self.fd, text.encode())

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    os.read(self.fd, 65536)
                except OSError:
                    return

    def run_completed(self, keys):
        """Types keys (with tabs) and Enter; the arguments the completed line ran rx11 with."""
        before = len(self.fixture.runs())
        self.type(keys + "\n")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            self.drain(0.05)
            runs = self.fixture.runs()[before:]
            if runs and runs[-1] != ["--list-midi"]:
                return runs
        raise AssertionError(f"{keys!r}: rx11 did not run; runs: {self.fixture.runs()}")

    def close(self):
        self.type("\x15exit\n")
        self.drain(0.2)
        os.close(self.fd)
        os.waitpid(self.pid, 0)


class ReadlineTest(unittest.TestCase):
    # Keys typed, and the arguments that the completed line gives the program.
    CASES = [
        ("rx11 --midi jack:a2\t", ["--midi", "jack:a2j"]),
        ("rx11 --midi jack:rx\t", ["--midi", "jack:rx11 peer"]),
        ("rx11 backup --midi-in jack:a2j:\t",
         ["backup", "--midi-in", "jack:a2j:UM-ONE [20] (capture): UM-ONE MIDI 1"]),
        ("rx11 --midi=/dev/snd/m\t", ["--midi=/dev/snd/midiC1D0"]),
        ("rx11 expo\tpatt\t3 o\t", ["export", "pattern", "3", "one.syx"]),
        ("rx11 send a\\ \t", ["send", "a b.syx"]),
    ]

    def test_completed_lines(self):
        fixture = Fixture()
        shell = InteractiveShell(fixture)
        try:
            for keys, arguments in self.CASES:
                with self.subTest(keys=keys):
                    runs = shell.run_completed(keys)
                    self.assertEqual(runs[-1], arguments)
                    self.assertTrue(all(run == ["--list-midi"] for run in runs[:-1]), runs)
        finally:
            shell.close()
            fixture.close()


if __name__ == "__main__":
    unittest.main()
