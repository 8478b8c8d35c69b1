"""rx11 on a JACK server of the test's own, with a JACK client playing the instrument."""

import functools
import os
import select
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest

import harness
import jack_peer
import rtmidi_peer
from harness import PATTERN_DESC, PATTERN_SIZE, RECORD, Rx11TestCase, run_plain
from test_commands import PARAM_DUMP, PARAM_SIZE, Command, dump, request

WHY_NOT = jack_peer.unavailable()

# The test servers run without real-time priority, so on a busy machine a client's process
# callback may not run in time for its cycle: the server then misses the cycle (an xrun) and goes
# on, and a MIDI event that stood in a port's buffer in it is lost, or read twice, by the server
# itself: rx11 hands each message to JACK once, and no client can tell whether another one read
# it. A scenario that fails while the server reports xruns is therefore run again, with new
# peers, up to this many times in all; one that fails with none fails the test.
ATTEMPTS = 3


def allowing_for_missed_cycles(test):
    """The test, run again when it fails in an attempt that the server missed cycles in."""
    @functools.wraps(test)
    def run(self):
        for attempt in range(ATTEMPTS):
            if attempt:
                self.start_afresh()
            try:
                return test(self)
            except (AssertionError, subprocess.TimeoutExpired):
                if not self.cycles_missed():
                    raise
        self.skipTest("the JACK server missed cycles in each of %d attempts" % ATTEMPTS)
    return run


def sysex_break(channel):
    return bytes([0xF0, 0x43, 0x10 + channel, 0x03, 0x7E, 0x00, 0xF7])


def summary(message):
    """A message's length and its first and last bytes, for readable failures."""
    if len(message) <= 12:
        return message.hex(" ")
    return "%d bytes: %s .. %s" % (len(message), message[:6].hex(" "), message[-4:].hex(" "))


def pattern_dump(step=7):
    return harness.pattern_dump(step, 1)


def jack_lines(lines, direction):
    """The JACK ports of --list-midi's lines that go `direction` ("in" or "out"), in order."""
    end = " (%s)" % direction
    return [line.strip() for line in lines if line.startswith("  jack:") and line.endswith(end)]


def ended(command):
    """Kills `command` if it still runs, and closes its pipes."""
    if command.process.poll() is None:
        command.process.kill()
        command.process.wait()
    for stream in (command.process.stdout, command.process.stderr):
        stream.close()


class OutputLines:
    """The lines of a command's standard output, as they come."""

    def __init__(self, command):
        self.out = command.process.stdout.fileno()
        self.pending = b""

    def next(self, timeout):
        """The next line, or None when none comes within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.out], [], [], left)[0]:
                return None
            data = os.read(self.out, 4096)
            if not data:
                return None
            self.pending += data
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()


@unittest.skipIf(WHY_NOT, WHY_NOT)
class JackConnection(Rx11TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = jack_peer.JackServer()
        cls.saved_env = {k: os.environ.get(k) for k in cls.server.env}
        os.environ.update(cls.server.env)  # for rx11, which the harness starts with ours

    @classmethod
    def tearDownClass(cls):
        for key, value in cls.saved_env.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value
        cls.server.stop()

    def setUp(self):
        super().setUp()
        self.jack_peers = []

    def jack_peer(self, name, dump=None, sends=True, listens=True):
        peer = jack_peer.JackPeer(name, self.server.env, dump, sends=sends, listens=listens)
        self.jack_peers.append(peer)
        self.addCleanup(peer.close)
        return peer

    def cycles_missed(self):
        """Whether the server reported an xrun to a peer of this attempt."""
        time.sleep(0.5)  # the server's notifications come on a thread of their own
        return any(peer.xruns for peer in self.jack_peers)

    def start_afresh(self):
        """Ends the programs and peers of a failed attempt; the next one gets a new directory."""
        for program in self._programs:
            program.close()
        for peer in self.jack_peers:
            peer.close()
        self._programs, self.jack_peers = [], []
        self.dir = tempfile.mkdtemp(prefix="rx11-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_list_midi_groups_the_peer_ports_by_client_as_midi_takes_them(self):
        self.jack_peer("listed peer")
        self.jack_peer("a listener", sends=False)
        result = run_plain(["--list-midi"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        lines = result.stdout.decode().splitlines()
        first = lines.index("jack:a listener")
        self.assertEqual(lines[first:first + 5], [
            "jack:a listener",
            "  jack:a listener:in (out)",
            "jack:listed peer",
            "  jack:listed peer:out (in)",
            "  jack:listed peer:in (out)",
        ])
        if not os.path.exists("/dev/snd/seq"):
            self.assertEqual(lines[0], "alsa: not available: there is no ALSA sequencer "
                                       "(/dev/snd/seq: No such file or directory)")

    @allowing_for_missed_cycles
    def test_the_number_a_port_has_in_the_list_opens_it_each_way(self):
        # Two peers, so that the number picks one port of several in each direction.
        first = self.jack_peer("numbered one", pattern_dump(3))
        second_dump = pattern_dump(5)
        second = self.jack_peer("numbered two", second_dump)
        lines = run_plain(["--list-midi"]).stdout.decode().splitlines()
        number = jack_lines(lines, "out").index("jack:numbered two:in (out)")
        self.assertEqual(jack_lines(lines, "in").index("jack:numbered two:out (in)"), number,
                         lines)
        self.assertNotEqual(jack_lines(lines, "out").index("jack:numbered one:in (out)"), number)

        path = self.init_bank_file()
        rx = self.start("--midi", "jack:%d" % number)
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("2")
        rx.expect("Select a Pattern/Song Bank Number (0-9, Q to Quit) : ", timeout=10)
        rx.keys("0")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("two\r")
        self.wait_for_dump_menu(rx)
        with open(path, "rb") as f:
            self.assertEqual(f.read(PATTERN_SIZE), second_dump)
        self.assertEqual(second.wait_for_events(2, timeout=10),
                         [sysex_break(0), bytes([0xF0, 0x43, 0x20, 0x7E, 0xF7])])
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())
        self.assertEqual(first.wait_for_events(1, timeout=0.5), [])

    def test_a_name_that_fits_no_port_or_several_is_refused_before_the_terminal(self):
        self.jack_peer("drums")
        self.jack_peer("drums 2")
        cases = [
            ("jack:piano", 'rx11: cannot open MIDI device jack:piano: no port to send to has '
                           '"piano" in its name; the ports to send to are 0 "drums:in", '
                           '1 "drums 2:in"\n'),
            ("jack:drum", 'rx11: cannot open MIDI device jack:drum: 2 ports to send to have '
                          '"drum" in their names: 0 "drums:in", 1 "drums 2:in"; '
                          'name one of them fully\n'),
            ("jack:7", 'rx11: cannot open MIDI device jack:7: there is no port to send to '
                       'numbered 7; the ports to send to are 0 "drums:in", 1 "drums 2:in"\n'),
        ]
        for device, message in cases:
            with self.subTest(device=device):
                result = run_plain(["--midi", device])
                self.assertEqual(result.returncode, 69)
                self.assertEqual(result.stderr.decode(), message)

    @allowing_for_missed_cycles
    def test_a_parameter_change_and_a_dump_saved_and_sent_back(self):
        dump = pattern_dump()
        path = self.init_bank_file()
        peer = self.jack_peer("rx11 peer", dump)
        rx = self.start("--midi", "jack:rx11 peer", "3")
        rx.expect("Select 1-9, Q to Quit : ")
        self.assertEqual(rx.line(3), "MIDI: jack: to rx11 peer:in, from rx11 peer:out   "
                                     "System exclusive channel: 3")
        rx.keys("2")
        rx.expect("Parameter Change Selection Menu:")
        rx.keys("1")
        rx.expect("Select a Drum (A-P, Q to Quit) : ")
        rx.keys("c")
        rx.expect("Enter the MIDI Channel (1-16) : ")
        rx.keys("10\r")
        rx.expect("Parameter Change Selection Menu:")
        rx.keys("q")
        rx.expect("RX11 Main Menu:")

        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("2")
        rx.expect("Select a Pattern/Song Bank Number (0-9, Q to Quit) : ", timeout=10)
        rx.keys("4")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("JACK song\r")
        self.wait_for_dump_menu(rx)
        with open(path, "rb") as f:
            stored = f.read()
        record = stored[4 * RECORD:5 * RECORD]
        self.assertEqual(record[:PATTERN_SIZE], dump)
        self.assertEqual(record[PATTERN_DESC:PATTERN_DESC + 10], b"\x09JACK song")
        others = stored[:4 * RECORD] + record[PATTERN_DESC + 10:] + stored[5 * RECORD:]
        self.assertEqual(others, bytes(len(others)))

        rx.keys("1")
        rx.expect("4 - JACK song")
        start = time.monotonic()
        rx.keys("4")
        # The dump takes its wire time through JACK as through a cable: its message and count are
        # on the screen while it goes, and the menu comes back once its last byte is handed on.
        rx.expect("Sending Pattern/Song Data Dump to RX11")
        counts = set()
        while not (rx.line(9) == "Select 1-4, Q to Quit :" and rx.line(11) == ""):
            if rx.line(12).startswith("Sent "):
                counts.add(rx.line(12))
            self.assertLess(time.monotonic() - start, 10, rx.text())
            rx.pump(0.05)
        self.assertGreater(time.monotonic() - start, 2.5)
        self.assertTrue(any(c != "Sent 8210 of 8210 bytes" for c in counts), counts)
        expected = [
            sysex_break(2),
            bytes([0xF0, 0x43, 0x12, 0x03, 0x02, 0x09, 0xF7]),
            sysex_break(2),
            bytes([0xF0, 0x43, 0x22, 0x7E, 0xF7]),
            dump[:2] + bytes([0x02]) + dump[3:],
        ]
        events = peer.wait_for_events(len(expected), timeout=1)  # there, as the menu is back
        self.assertEqual([summary(e) for e in events], [summary(e) for e in expected])
        self.assertEqual(events, expected)
        self.wait_for_dump_menu(rx)
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())
        self.assertEqual(peer.wait_for_events(len(expected) + 1, timeout=0.5), expected)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), stored)

    @allowing_for_missed_cycles
    def test_a_key_during_a_capture_that_gets_no_answer_ends_it(self):
        path = self.init_bank_file()
        peer = self.jack_peer("silent peer")
        rx = self.start("--midi", "jack:silent")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("1")
        rx.expect("Select 1-4, Q to Quit : ")
        rx.keys("2")
        rx.expect("Loading Pattern/Song Data Dump from RX11")
        self.assertEqual(peer.wait_for_events(2, timeout=10),
                         [sysex_break(0), bytes([0xF0, 0x43, 0x20, 0x7E, 0xF7])])
        rx.keys("7")
        rx.expect("Enter Data Bank Description (Up to 25 Characters) : ")
        rx.keys("none\r")
        self.wait_for_dump_menu(rx)
        with open(path, "rb") as f:
            record = f.read()[7 * RECORD:8 * RECORD]
        self.assertEqual(record[:PATTERN_SIZE], bytes([0xFF]) * PATTERN_SIZE)
        self.assertEqual(record[PATTERN_DESC:PATTERN_DESC + 5], b"\x04none")
        rx.keys("q")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())

    @allowing_for_missed_cycles
    def test_messages_sent_just_before_quitting_reach_the_peer(self):
        peer = self.jack_peer("quitting peer")
        rx = self.start("--midi", "jack:quitting")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("5678q")
        self.assertEqual(rx.wait_exit(), 0, rx.stderr())
        expected = [b"\xfa", b"\xfb", b"\xfc", sysex_break(0)]
        self.assertEqual(peer.wait_for_events(len(expected), timeout=10), expected)

    @allowing_for_missed_cycles
    def test_the_peer_leaving_while_in_use_ends_the_program_with_74(self):
        peer = self.jack_peer("leaving peer")
        rx = self.start("--midi", "jack:leaving")
        rx.expect("Select 1-9, Q to Quit : ")
        peer.close()
        rx.keys("2")
        self.assertEqual(rx.wait_exit(), 74, rx.text())
        self.assertEqual(rx.stderr(),
                         'rx11: MIDI device jack:leaving failed: the port "leaving peer:in" '
                         'is gone\n')

    @allowing_for_missed_cycles
    def test_a_command_that_only_sends_needs_a_port_to_send_to_alone(self):
        listener = self.jack_peer("listener", sends=False)
        other = self.jack_peer("listener 2")
        result = run_plain(["start", "--midi", "jack:listener"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(listener.wait_for_events(1, timeout=10), [b"\xfa"])
        # What listens needs a port to listen to: "listener" has none, and no client is named
        # after it, so its name is matched as a part of the names of the ports that send.
        dump = pattern_dump()
        receiving = Command(["receive", "pattern", "a.syx", "--timeout", "10",
                             "--midi", "jack:listener"], self.dir)
        self.assertEqual(listener.wait_for_events(2, timeout=10),
                         [b"\xfa", bytes([0xF0, 0x43, 0x20, 0x7E, 0xF7])])
        other.send(dump)
        status, _, err = receiving.finish()
        self.assertEqual(status, 0, err)
        with open(os.path.join(self.dir, "a.syx"), "rb") as f:
            self.assertEqual(f.read(), dump)

    @allowing_for_missed_cycles
    def test_the_monitor_needs_a_port_to_listen_to_alone(self):
        keyboard = self.jack_peer("keyboard", listens=False)
        monitor = Command(["--midi", "jack:keyboard", "monitor"], self.dir)
        self.addCleanup(ended, monitor)
        # What arrives before the monitor has reset its interface is dropped: it is listening
        # once a note it was sent is shown.
        lines = OutputLines(monitor)
        deadline = time.monotonic() + 10
        first = None
        while first is None and time.monotonic() < deadline:
            keyboard.send(bytes.fromhex("99 24 64"))
            first = lines.next(0.2)
        self.assertIsNotNone(first, "the monitor showed no note")
        self.assertRegex(first, r"^\d+\.\d{3} < 99 24 64  note on channel 10 note 36 velocity 100$")
        while lines.next(0.3) is not None:
            pass
        keyboard.send(bytes.fromhex("89 24 00"))
        self.assertRegex(lines.next(5) or "",
                         r"^\d+\.\d{3} < 89 24 00  note off channel 10 note 36 velocity 0$")
        monitor.process.send_signal(signal.SIGINT)
        status, _, err = monitor.finish()
        self.assertEqual((status, err), (0, ""))

    @allowing_for_missed_cycles
    def test_backup_listen_needs_a_port_to_listen_to_alone(self):
        path = self.init_bank_file()
        reply = dump("param", 0, salt=5)
        panel = self.jack_peer("panel", listens=False)
        backup = Command(["backup", "param", "1", "--listen", "--midi", "jack:panel"], self.dir)
        self.addCleanup(ended, backup)
        # The dump the instrument sends by itself, again until rx11 has taken one: what arrives
        # before its interface is reset is dropped.
        deadline = time.monotonic() + 10
        while backup.process.poll() is None and time.monotonic() < deadline:
            panel.send(reply)
            time.sleep(0.3)
        status, _, err = backup.finish()
        self.assertEqual((status, err),
                         (0, "rx11: saved the parameter dump (196 bytes) into bank 1 of RX11.DAT\n"))
        with open(path, "rb") as f:
            self.assertEqual(f.read()[RECORD + PARAM_DUMP:RECORD + PARAM_DUMP + PARAM_SIZE], reply)

    @allowing_for_missed_cycles
    def test_an_application_with_a_client_each_way_is_reached_by_its_name(self):
        path = self.init_bank_file()
        reply = dump("param", 0, salt=3)
        peer = rtmidi_peer.RtMidiPeer("jack", "synthapp", request("param", 0), reply,
                                      self.server.env)
        self.jack_peers.append(peer)
        self.addCleanup(peer.close)
        lines = run_plain(["--list-midi"]).stdout.decode().splitlines()
        self.assertIn("jack:synthapp-01", lines)
        self.assertEqual(jack_lines(lines, "out"), ["jack:synthapp:in (out)"])
        self.assertEqual(jack_lines(lines, "in"), ["jack:synthapp-01:out (in)"])

        result = run_plain(["--midi", "jack:synthapp", "backup", "param", "1"], cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.decode(),
                         "rx11: saved the parameter dump (196 bytes) into bank 1 of RX11.DAT\n")
        with open(path, "rb") as f:
            stored = f.read()
        self.assertEqual(stored[RECORD + PARAM_DUMP:RECORD + PARAM_DUMP + PARAM_SIZE], reply)
        self.assertEqual(peer.wait_for_messages(2, timeout=1), [request("param", 0)])

    @allowing_for_missed_cycles
    def test_midi_in_names_the_port_to_listen_to(self):
        dump = pattern_dump()
        playback = self.jack_peer("bridge playback", sends=False)
        capture = self.jack_peer("bridge capture")
        receiving = Command(["receive", "pattern", "got.syx", "--timeout", "10",
                             "--midi", "jack:bridge playback",
                             "--midi-in", "jack:bridge capture:out"], self.dir)
        self.assertEqual(playback.wait_for_events(1, timeout=10),
                         [bytes([0xF0, 0x43, 0x20, 0x7E, 0xF7])])
        capture.send(dump)
        status, _, err = receiving.finish()
        self.assertEqual(status, 0, err)
        with open(os.path.join(self.dir, "got.syx"), "rb") as f:
            self.assertEqual(f.read(), dump)
        self.assertEqual(capture.wait_for_events(1, timeout=0.5), [], "nothing sent to capture")

    @allowing_for_missed_cycles
    def test_the_tempo_clock_puts_each_clock_at_the_frame_of_its_instant(self):
        peer = self.jack_peer("clocked peer")
        result = run_plain(["clock", "--bpm", "300", "--beats", "4", "--start",
                            "--midi", "jack:clocked"], timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(peer.wait_for_events(98, timeout=10),
                         [b"\xfa"] + [b"\xf8"] * 96 + [b"\xfc"])
        # Clock k is due k x 60 s / (24 x 300 BPM) after clock 0: 400 frames on at the server's
        # 48 kHz, a cycle and a half of 256 frames, so that a clock put at the start of a cycle
        # instead of at its own frame would be as much as a cycle away from its instant.
        frames = peer.event_frames[1:-1]
        off = [(f - frames[0]) % 2**32 - 400 * k for k, f in enumerate(frames)]
        self.assertLessEqual(max(abs(o) for o in off), 2, "frames from the instants: %s" % off)
        self.assertEqual(peer.event_frames[0], frames[0], "Start just before the first clock")
        self.assertEqual(peer.event_frames[-1], frames[-1], "Stop right after the last clock")

    @allowing_for_missed_cycles
    def test_a_message_longer_than_jack_carries_ends_the_program_with_74(self):
        # The menus send whole dumps only; a .syx file may hold any system-exclusive message:
        # this one is 16,420 bytes.
        with open(os.path.join(self.dir, "long.syx"), "wb") as f:
            f.write(bytes([0xF0]) + bytes([0x11]) * 16418 + bytes([0xF7]))
        peer = self.jack_peer("long peer")
        result = run_plain(["send", "long.syx", "--midi", "jack:long"], cwd=self.dir, timeout=30)
        self.assertEqual(result.returncode, 74, result.stderr)
        self.assertEqual(result.stderr, b"rx11: MIDI device jack:long failed: a message of 16420 "
                                        b"bytes is more than JACK carries (16371 at most)\n")
        self.assertEqual(peer.wait_for_events(1, timeout=1), [])


@unittest.skipIf(WHY_NOT, WHY_NOT)
class JackServerStopping(Rx11TestCase):
    def test_the_server_stopping_while_in_use_ends_the_program_with_74(self):
        server = jack_peer.JackServer("stopping")
        self.addCleanup(server.stop)
        peer = jack_peer.JackPeer("stopping peer", server.env)
        self.addCleanup(peer.close)
        rx = self.start("--midi", "jack:stopping", env=server.env)
        rx.expect("Select 1-9, Q to Quit : ")
        server.stop()
        rx.keys("2")
        self.assertEqual(rx.wait_exit(), 74, rx.text())
        self.assertTrue(rx.stderr().startswith(
            "rx11: MIDI device jack:stopping failed: the JACK server stopped"), rx.stderr())
        peer.close(timeout=1)  # its server is gone: it cannot close its ports

    def test_messages_the_server_never_takes_end_the_program_with_74_not_0(self):
        # A stopped server runs no cycle, as a starved one may not for a long while: the last
        # messages never leave the program, and its end must not pass for a clean one.
        server = jack_peer.JackServer("stalled")
        self.addCleanup(server.stop)
        peer = jack_peer.JackPeer("stalled peer", server.env)
        self.addCleanup(peer.close, 1)  # its server is gone at the end: it cannot close its ports
        rx = self.start("--midi", "jack:stalled", env=server.env)
        rx.expect("Select 1-9, Q to Quit : ")
        os.kill(server.process.pid, signal.SIGSTOP)
        rx.keys("5q")
        deadline = time.monotonic() + 10
        while not rx.modes()[3] & termios.ICANON and time.monotonic() < deadline:
            rx.pump(0.05)
        self.assertTrue(rx.modes()[3] & termios.ICANON, "the terminal is not given back")
        # Past the program's 2-second limit, as a rule; a server killed sooner is one that
        # stopped, and that ends the program with 74 all the same. The program cannot close its
        # clients on a stopped server, and a server that went on could still take the messages,
        # so it is killed.
        time.sleep(3)
        server.kill()
        self.assertEqual(rx.wait_exit(), 74, rx.text())
        failed = "rx11: MIDI device jack:stalled failed: the JACK server "
        self.assertTrue(rx.stderr() == failed + "did not take the last messages within 2 seconds\n"
                        or rx.stderr().startswith(failed + "stopped"), rx.stderr())


@unittest.skipIf(WHY_NOT, WHY_NOT)
class JackTestServer(unittest.TestCase):
    """The test server itself: a machine whose registry of JACK servers is full skips the JACK
    tests, saying why; any other failure to start fails them."""

    def fake_jackd(self, output, status):
        folder = tempfile.mkdtemp(prefix="rx11-fake-jackd-")
        self.addCleanup(shutil.rmtree, folder, True)
        with open(os.path.join(folder, "jackd"), "w") as f:
            f.write("#!/bin/sh\necho '%s' >&2\nexit %d\n" % (output, status))
        os.chmod(os.path.join(folder, "jackd"), 0o755)
        path = os.environ["PATH"]
        os.environ["PATH"] = folder + os.pathsep + path
        self.addCleanup(os.environ.__setitem__, "PATH", path)

    def test_a_full_registry_skips_and_says_why(self):
        self.fake_jackd("too many servers already active", 255)
        with self.assertRaises(unittest.SkipTest) as raised:
            jack_peer.JackServer("full", timeout=2)
        self.assertIn("registry of JACK servers is full", str(raised.exception))

    def test_another_failure_to_start_is_no_skip(self):
        self.fake_jackd("Failed to open server", 255)
        with self.assertRaises(RuntimeError) as raised:
            jack_peer.JackServer("broken", timeout=2)
        self.assertNotIsInstance(raised.exception, unittest.SkipTest)
        self.assertIn("Failed to open server", str(raised.exception))


@unittest.skipUnless(os.path.exists("/dev/snd/seq"),
                     "no ALSA sequencer (/dev/snd/seq) on this machine")
class AlsaConnection(Rx11TestCase):
    def test_a_parameter_change_reaches_a_sequencer_port(self):
        import rtmidi  # python3-rtmidi

        receiver = rtmidi.MidiIn(rtmidi.API_LINUX_ALSA, "rx11 alsa peer")
        sender = rtmidi.MidiOut(rtmidi.API_LINUX_ALSA, "rx11 alsa peer")
        receiver.ignore_types(sysex=False, timing=False, active_sense=False)
        receiver.open_virtual_port("in")
        sender.open_virtual_port("out")
        self.addCleanup(receiver.delete)
        self.addCleanup(sender.delete)
        rx = self.start("--midi", "alsa:rx11 alsa peer")
        rx.expect("Select 1-9, Q to Quit : ")
        rx.keys("2")
        rx.expect("Parameter Change Selection Menu:")
        deadline = time.monotonic() + 10
        message = None
        while message is None and time.monotonic() < deadline:
            message = receiver.get_message()
            time.sleep(0.02)
        self.assertIsNotNone(message)
        self.assertEqual(bytes(message[0]), sysex_break(0))
        rx.keys("q")
        rx.expect("RX11 Main Menu:")
        rx.keys("q")
        self.assertEqual(rx.wait_exit(), 0)

    def test_an_application_with_a_client_each_way_is_reached_by_its_name(self):
        path = self.init_bank_file()
        reply = dump("param", 0, salt=3)
        peer = rtmidi_peer.RtMidiPeer("alsa", "rx11 alsa synthapp", request("param", 0), reply)
        self.addCleanup(peer.close)
        result = run_plain(["--midi", "alsa:rx11 alsa synthapp", "backup", "param", "1"],
                           cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(path, "rb") as f:
            self.assertEqual(f.read()[RECORD + PARAM_DUMP:RECORD + PARAM_DUMP + PARAM_SIZE], reply)


if __name__ == "__main__":
    unittest.main()
