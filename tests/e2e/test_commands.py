"""The commands for scripts and .syx files, run as a script runs them: no terminal."""

import os
import signal
import subprocess
import threading
import time
import unittest

from harness import LSAN_OPTIONS, PATTERN_DESC, PATTERN_SIZE, RECORD, RX11, Rx11TestCase, run_plain

PARAM_DUMP = 8236
PARAM_SIZE = 196
PARAM_DESC = 8432


def dump(kind, channel, salt=0):
    """A whole dump as the instrument sends it, with a valid data count and checksum."""
    size, form = (PATTERN_SIZE, 0x7E) if kind == "pattern" else (PARAM_SIZE, 0x0B)
    count = size - 8
    data = bytes((i * 7 + salt) & 0x7F for i in range(count))
    checksum = -sum(data) & 0x7F
    return bytes([0xF0, 0x43, channel, form, count >> 7, count & 0x7F]) + data + bytes(
        [checksum, 0xF7])


def request(kind, channel):
    return bytes([0xF0, 0x43, 0x20 + channel, 0x7E if kind == "pattern" else 0x0B, 0xF7])


class Command:
    """rx11 running a command in the background, without a terminal."""

    def __init__(self, args, cwd, env=None):
        environment = dict(os.environ, LSAN_OPTIONS=LSAN_OPTIONS)
        environment.pop("RX11_MIDI", None)
        environment.pop("RX11_FILE", None)
        environment.update(env or {})
        self.process = subprocess.Popen([RX11, *args], cwd=cwd, env=environment,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)

    def finish(self, timeout=15):
        out, err = self.process.communicate(timeout=timeout)
        return self.process.returncode, out.decode(), err.decode()


class CommandTestCase(Rx11TestCase):
    def rx11(self, *args, env=None, timeout=15):
        result = run_plain(list(args), cwd=self.dir, env=env, timeout=timeout)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def shell(self, line, timeout=15):
        """Runs a shell command line in the scratch directory with $RX11 the built program."""
        environment = dict(os.environ, LSAN_OPTIONS=LSAN_OPTIONS, RX11=os.path.abspath(RX11))
        environment.pop("RX11_MIDI", None)
        environment.pop("RX11_FILE", None)
        result = subprocess.run(["bash", "-c", "set -o pipefail; " + line], cwd=self.dir,
                                env=environment, capture_output=True, stdin=subprocess.DEVNULL,
                                timeout=timeout)
        return result.returncode, result.stdout, result.stderr.decode()

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def bank_file(self):
        with open(os.path.join(self.dir, "RX11.DAT"), "rb") as f:
            return f.read()

    def file(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def answer(self, peer, command, expected_request, reply, timeout=10):
        """Plays the instrument until the command ends: `reply` to the request."""
        deadline = time.monotonic() + timeout
        answered = False
        while command.process.poll() is None and time.monotonic() < deadline:
            peer.pump(0.02)
            if not answered and expected_request in peer.received:
                peer.send(reply)
                answered = True
        return command.finish()


class Transfers(CommandTestCase):
    def test_backup_export_import_and_restore_verify_against_the_simulated_rx11(self):
        self.init_bank_file()
        fast = {"RX11_SIM_FAST": "1"}
        self.assertEqual(self.rx11("backup", "pattern", "3", "--description", "Gig",
                                   "--midi", "sim", env=fast),
                         (0, "", "rx11: saved the pattern/song dump (8210 bytes) into bank 3 of "
                             "RX11.DAT\n"))
        self.assertEqual(self.rx11("export", "pattern", "3", "set.syx")[0], 0)
        stored = self.bank_file()[3 * RECORD:3 * RECORD + PATTERN_SIZE]
        self.assertEqual(self.file("set.syx"), stored)
        self.assertEqual(stored[:4], bytes([0xF0, 0x43, 0x00, 0x7E]))
        before = self.bank_file()
        self.assertEqual(self.rx11("import", "pattern", "7", "set.syx")[0], 0)
        after = self.bank_file()
        self.assertEqual(after[7 * RECORD:7 * RECORD + PATTERN_SIZE], stored)
        self.assertEqual(after[7 * RECORD + PATTERN_DESC:7 * RECORD + PATTERN_DESC + 4], b"\x03set")
        self.assertEqual(after[:7 * RECORD], before[:7 * RECORD], "the other banks are as they were")
        self.assertEqual(after[8 * RECORD:], before[8 * RECORD:])
        self.assertEqual(self.file("RX11.DAT.bak"), before, "the file as it was before the run")
        status, _, err = self.rx11("restore", "--verify", "pattern", "7", "--channel", "9",
                                   env=fast)
        self.assertEqual(status, 0, err)
        self.assertIn("it returned the same dump", err)
        status, out, _ = self.rx11("list")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(len(lines), 10)
        self.assertEqual(lines[3].split(), ["3", "Gig", "-"])
        self.assertEqual(lines[7].split(), ["7", "set", "-"])

    def test_backup_and_restore_through_a_peer_on_the_channel(self):
        self.init_bank_file()
        peer = self.peer()
        reply = dump("param", 4, salt=5)
        backup = Command(["backup", "param", "2", "--channel", "5", "--midi", peer.path], self.dir)
        status, _, err = self.answer(peer, backup, request("param", 4), reply)
        self.assertEqual(status, 0, err)
        self.assertEqual(self.bank_file()[2 * RECORD + PARAM_DUMP:2 * RECORD + PARAM_DUMP + PARAM_SIZE],
                         reply)
        peer.take()
        restore = Command(["restore", "param", "2", "--channel", "12", "--verify", "--midi",
                           peer.path], self.dir)
        readdressed = bytes([0xF0, 0x43, 0x0B]) + reply[3:]
        status, _, err = self.answer(peer, restore, request("param", 11), readdressed)
        self.assertEqual(status, 0, err)
        sent = bytes(peer.received)
        self.assertIn(readdressed + request("param", 11), sent)

    def test_a_verify_that_gets_another_dump_back_names_the_byte(self):
        self.init_bank_file()
        fast = {"RX11_SIM_FAST": "1"}
        self.assertEqual(self.rx11("backup", "param", "0", "--midi", "sim", env=fast)[0], 0)
        stored = self.bank_file()[PARAM_DUMP:PARAM_DUMP + PARAM_SIZE]
        peer = self.peer()
        changed = bytearray(stored)
        changed[100] ^= 0x01
        restore = Command(["restore", "param", "0", "--verify", "--midi", peer.path], self.dir)
        status, _, err = self.answer(peer, restore, request("param", 0), bytes(changed))
        self.assertEqual(status, 65)
        self.assertEqual(err, "rx11: the RX11 returned a different parameter dump: byte 101 of 196 "
                              "is %02X, not %02X\n" % (changed[100], stored[100]))

    def test_receive_then_send_with_a_pause_between_messages(self):
        peer = self.peer()
        reply = dump("pattern", 0, salt=9)
        receive = Command(["receive", "pattern", "song.syx", "--midi", peer.path], self.dir)
        status, _, err = self.answer(peer, receive, request("pattern", 0), reply)
        self.assertEqual((status, err), (0, "rx11: received the pattern/song dump (8210 bytes) "
                                            "into song.syx\n"))
        self.assertEqual(self.file("song.syx"), reply)
        note = bytes([0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7])
        with open(os.path.join(self.dir, "two.syx"), "wb") as f:
            f.write(note + reply)
        peer.take()
        start = time.monotonic()
        send = Command(["send", "--pause", "300", "two.syx", "--midi", peer.path], self.dir)
        status, _, err = send.finish()
        self.assertGreaterEqual(time.monotonic() - start, 0.3)
        self.assertEqual((status, err), (0, "rx11: sent 2 messages (8217 bytes) of two.syx to the "
                                            "RX11\n"))
        self.assertEqual(peer.settle(), note + reply)

    def test_a_signal_during_a_send_ends_the_message_it_cut_with_f7(self):
        song = dump("pattern", 0, salt=3)
        with open(os.path.join(self.dir, "song.syx"), "wb") as f:
            f.write(song)
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig):
                peer = self.peer()
                send = Command(["send", "song.syx", "--midi", peer.path], self.dir)
                # A few hundred bytes in, well inside the 2.6 s the dump takes on the cable.
                peer.wait_for_bytes(500)
                send.process.send_signal(sig)
                status, _, err = send.finish()
                self.assertEqual((status, err), (128 + sig, "rx11: interrupted after 0 of 1 "
                                                            "message\n"))
                got = peer.settle()
                self.assertLess(len(got), len(song))
                self.assertEqual(got[-1], 0xF7)
                self.assertEqual(got[:-1], song[:len(got) - 1])

    def test_a_restore_cut_by_ctrl_c_ends_the_dump_with_f7(self):
        self.init_bank_file()
        song = dump("pattern", 0, salt=5)
        with open(os.path.join(self.dir, "song.syx"), "wb") as f:
            f.write(song)
        self.assertEqual(self.rx11("import", "pattern", "2", "song.syx")[0], 0)
        peer = self.peer()
        restore = Command(["restore", "pattern", "2", "--channel", "3", "--midi", peer.path],
                          self.dir)
        peer.wait_for_bytes(500)
        restore.process.send_signal(signal.SIGINT)
        status, _, err = restore.finish()
        self.assertEqual(status, 130)
        self.assertRegex(err, r"^rx11: interrupted after \d+ of 8210 bytes; the RX11 has no whole "
                              r"dump of it\n$")
        got = peer.settle()
        self.assertLess(len(got), len(song))
        self.assertEqual(got[-1], 0xF7)
        self.assertEqual(got[:-1], song[:2] + b"\x02" + song[3:len(got) - 1])

    def test_an_rx11_that_never_answers_ends_in_69_within_the_timeout(self):
        path = self.init_bank_file()
        peer = self.peer()
        start = time.monotonic()
        backup = Command(["backup", "pattern", "1", "--timeout", "1", "--midi", peer.path], self.dir)
        status, _, err = self.answer(peer, backup, b"never", b"")
        self.assertEqual(status, 69)
        self.assertLess(time.monotonic() - start, 3)
        self.assertEqual(err, "rx11: no reply to the pattern/song dump request on MIDI device %s "
                              "within 1 s: check both MIDI cables and the RX11's channel (1)\n"
                         % peer.path)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), bytes(84580))
        self.assertFalse(os.path.exists(path + ".bak"))

    def test_sigterm_during_a_backup_leaves_the_bank_file_as_it_was(self):
        path = self.init_bank_file()
        backup = Command(["backup", "pattern", "1", "--midi", "sim"], self.dir)
        time.sleep(0.8)  # inside the 2.6 s the reply takes at the wire rate
        backup.process.send_signal(signal.SIGTERM)
        status, _, _ = backup.finish()
        self.assertEqual(status, 128 + signal.SIGTERM)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), bytes(84580))
        self.assertEqual(sorted(os.listdir(self.dir)), ["RX11.DAT"])

    def test_ctrl_c_during_the_progress_line_ends_it_and_says_what_stays(self):
        path = self.init_bank_file()
        rx = self.start("backup", "pattern", "4", "--midi", "sim", stderr_on_terminal=True,
                        env={"RX11_SIM_FAST": "0"})
        rx.expect(" of 8210 bytes")
        time.sleep(0.5)
        os.kill(rx.pid, signal.SIGINT)
        self.assertEqual(rx.wait_exit(), 130)
        lines = [line for line in rx.lines() if line]
        self.assertRegex(lines[-2], r"^\d+ of 8210 bytes$")
        done = lines[-2].split()[0]
        self.assertRegex(lines[-1], r"^rx11: interrupted after (\d+) of 8210 bytes; bank 4 is as "
                                    r"it was$")
        self.assertGreaterEqual(int(lines[-1].split()[3]), int(done))
        with open(path, "rb") as f:
            self.assertEqual(f.read(), bytes(84580))


def hex_text(*messages, line_end="\n"):
    """The messages as a librarian writes them in plain text: a line of hex pairs each."""
    return "".join(" ".join("%02X" % b for b in m) + line_end for m in messages).encode()


class OtherToolsFiles(CommandTestCase):
    def test_a_backup_of_both_dumps_imports_each_kind_in_binary_and_in_hex_text(self):
        self.init_bank_file()
        pattern, param = dump("pattern", 0, salt=3), dump("param", 0, salt=4)
        with open(os.path.join(self.dir, "full.syx"), "wb") as f:
            f.write(pattern + param + b"\n")
        with open(os.path.join(self.dir, "full.txt"), "wb") as f:
            f.write(hex_text(param, pattern, line_end="\r\n").lower())
        for bank, name in (("1", "full.syx"), ("2", "full.txt")):
            with self.subTest(name):
                self.assertEqual(self.rx11("import", "pattern", bank, name)[0], 0)
                self.assertEqual(self.rx11("import", "param", bank, name)[0], 0)
                record = self.bank_file()[int(bank) * RECORD:(int(bank) + 1) * RECORD]
                self.assertEqual(record[:PATTERN_SIZE], pattern)
                self.assertEqual(record[PARAM_DUMP:PARAM_DUMP + PARAM_SIZE], param)

    def test_export_hex_is_read_by_another_librarian_and_imported_back(self):
        try:
            import mido
        except ImportError:
            self.skipTest("python3-mido is not installed (bash tools/deps.sh test installs it)")
        self.init_bank_file()
        pattern = dump("pattern", 0, salt=6)
        with open(os.path.join(self.dir, "p.syx"), "wb") as f:
            f.write(pattern)
        self.assertEqual(self.rx11("import", "pattern", "5", "p.syx")[0], 0)
        self.assertEqual(self.rx11("export", "--hex", "pattern", "5", "p.txt"),
                         (0, "", "rx11: exported the pattern/song dump (8210 bytes) of bank 5 of "
                             "RX11.DAT into p.txt as hex text\n"))
        self.assertEqual(self.file("p.txt"), hex_text(pattern))
        messages = mido.read_syx_file(os.path.join(self.dir, "p.txt"))
        self.assertEqual([bytes(m.bin()) for m in messages], [pattern])
        self.assertEqual(self.rx11("import", "pattern", "6", "p.txt")[0], 0)
        self.assertEqual(self.bank_file()[6 * RECORD:6 * RECORD + PATTERN_SIZE], pattern)

    def test_receive_hex_writes_the_reply_as_a_line_of_hex_text(self):
        peer = self.peer()
        reply = dump("param", 2, salt=1)
        receive = Command(["receive", "param", "p.txt", "--hex", "--channel", "3", "--midi",
                           peer.path], self.dir)
        status, _, err = self.answer(peer, receive, request("param", 2), reply)
        self.assertEqual((status, err), (0, "rx11: received the parameter dump (196 bytes) into "
                                            "p.txt as hex text\n"))
        self.assertEqual(self.file("p.txt"), hex_text(reply))

    def test_send_takes_hex_text_and_leaves_out_real_time_bytes_inside_a_message(self):
        peer = self.peer()
        note = bytes([0xF0, 0x43, 0x10, 0x03, 0x7E, 0x00, 0xF7])
        with open(os.path.join(self.dir, "notes.txt"), "wb") as f:
            f.write(b"F0 43 10 F8 03 7E 00 F7\n" + hex_text(note))
        status, _, err = Command(["send", "--pause", "0", "notes.txt", "--midi", peer.path],
                                 self.dir).finish()
        self.assertEqual((status, err), (0, "rx11: sent 2 messages (14 bytes) of notes.txt to the "
                                            "RX11\n"))
        self.assertEqual(peer.settle(), note * 2)

    def test_send_with_a_channel_readdresses_each_yamaha_message_and_says_so(self):
        peer = self.peer()
        roland = bytes([0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7])
        param = dump("param", 0, salt=4)
        change = bytes([0xF0, 0x43, 0x1B, 0x03, 0x7E, 0x00, 0xF7])
        with open(os.path.join(self.dir, "q.syx"), "wb") as f:
            f.write(param + roland + change)
        status, _, err = Command(["send", "--channel", "5", "--pause", "0", "q.syx", "--midi",
                                  peer.path], self.dir).finish()
        self.assertEqual((status, err), (0, "rx11: sent 3 messages (209 bytes) of q.syx to the "
                                            "RX11, 2 of them readdressed to system-exclusive "
                                            "channel 5\n"))
        self.assertEqual(peer.settle(), param[:2] + b"\x04" + param[3:] + roland +
                         bytes([0xF0, 0x43, 0x14, 0x03, 0x7E, 0x00, 0xF7]))


class Pipes(CommandTestCase):
    """`-` as FILE, pipes and FIFOs, as a shell hands them to rx11."""

    def test_a_process_substitution_as_file_is_refused_naming_standard_output(self):
        self.init_bank_file()
        self.write("p.syx", dump("param", 0))
        self.assertEqual(self.rx11("import", "param", "1", "p.syx")[0], 0)
        for force in ("", " --force"):
            with self.subTest(force=force):
                status, out, err = self.shell('"$RX11" export param 1 >(cat >/dev/null)' + force)
                self.assertEqual((status, out), (73, b""))
                self.assertRegex(err, r"^rx11: cannot write (/dev/fd/\d+): \1 is not a regular "
                                      r"file; - writes to standard output\n$")

    def test_a_drum_is_heard_from_two_lines_of_hex_on_standard_input(self):
        peer = self.peer()
        status, out, err = self.shell("printf '99 24 64\\n89 24 00\\n' | \"$RX11\" send - "
                                      "--pause 0 --midi " + peer.path)
        self.assertEqual((status, out, err), (0, b"", "rx11: sent 2 messages (6 bytes) of "
                                                      "standard input to the RX11\n"))
        self.assertEqual(peer.settle(), bytes([0x99, 0x24, 0x64, 0x89, 0x24, 0x00]))

    def test_a_dry_run_kept_and_sent_later_sends_what_the_file_sends(self):
        song = dump("pattern", 3, salt=2)
        self.write("kit.syx", bytes([0xFA, 0x99, 0x24, 0x64, 0x26, 0x64]) + song +
                   bytes([0xF3, 0x02, 0xFC]))
        peer = self.peer()
        status, _, err = self.shell('"$RX11" send --pause 0 kit.syx --midi ' + peer.path)
        self.assertEqual((status, err), (0, "rx11: sent 6 messages (8219 bytes) of kit.syx to the "
                                            "RX11\n"))
        sent = peer.settle()
        self.assertEqual(sent, self.file("kit.syx"))
        status, out, err = self.shell('"$RX11" send --dry-run kit.syx > kept.log')
        self.assertEqual((status, out, err), (0, b"", "rx11: dry run: would send 6 messages "
                                                      "(8219 bytes) of kit.syx to the RX11; "
                                                      "nothing sent\n"))
        self.assertEqual(self.file("kept.log").splitlines()[:3], [b"> FA", b"> 99 24 64",
                                                                 b"> 26 64"])
        peer.take()
        status, _, err = self.shell('"$RX11" send --pause 0 kept.log --midi ' + peer.path)
        self.assertEqual((status, err), (0, "rx11: sent 6 messages (8219 bytes) of kept.log to "
                                            "the RX11\n"))
        self.assertEqual(peer.settle(), sent)

    def test_a_data_byte_with_no_status_is_refused_where_it_is_and_nothing_is_sent(self):
        peer = self.peer()
        self.write("log.txt", b"< 99 24 64\n> 90 24 64\n> F0 43 10 F7 26 64\n")
        status, _, err = self.shell('"$RX11" send log.txt --midi ' + peer.path)
        self.assertEqual((status, err), (65, "rx11: log.txt:3: a data byte 26 with no status "
                                             "byte before it\n"))
        self.assertEqual(peer.settle(0.1), b"")

    def test_a_dump_goes_through_pipes_both_ways(self):
        self.init_bank_file()
        pattern = dump("pattern", 0, salt=8)
        self.write("dump.txt", pattern.hex().encode() + b"\n")
        self.assertEqual(self.shell('xxd -r -p dump.txt | "$RX11" import pattern 3 -'),
                         (0, b"", "rx11: saved the pattern/song dump (8210 bytes) into bank 3 "
                                  "of RX11.DAT\n"))
        self.assertEqual(self.bank_file()[3 * RECORD:3 * RECORD + PATTERN_SIZE], pattern)
        status, out, err = self.shell('"$RX11" export pattern 3 - | cat')
        self.assertEqual((status, out), (0, pattern))
        self.assertEqual(err, "rx11: exported the pattern/song dump (8210 bytes) of bank 3 of "
                              "RX11.DAT into standard output\n")
        reader = ("import mido; print(' '.join(m.hex() for m in "
                  "mido.read_syx_file('/dev/stdin')))")
        try:
            import mido  # noqa: F401
        except ImportError:
            reader = "import sys; print(sys.stdin.read().strip())"
        status, out, _ = self.shell('"$RX11" -q export --hex pattern 3 - | /usr/bin/python3 -c "%s"'
                                    % reader)
        self.assertEqual((status, out.decode().strip()), (0, hex_text(pattern).decode().strip()))
        status, out, err = self.shell('printf "volume 9\\n" | "$RX11" apply --dry-run -')
        self.assertEqual((status, out), (0, b"> F0 43 10 03 7E 00 F7\n> F0 43 10 03 73 09 F7\n"))
        self.assertIn(" of standard input ", err)

    def test_a_fifo_dev_stdin_and_a_process_substitution_are_read_as_files(self):
        self.init_bank_file()
        param = dump("param", 0, salt=2)
        self.write("p.syx", param)
        os.mkfifo(os.path.join(self.dir, "fifo"))

        def feed():
            time.sleep(0.3)  # rx11 waits for the writer to come
            self.write("fifo", param)
        writer = threading.Thread(target=feed)
        writer.start()
        status, _, err = self.shell('"$RX11" import param 1 fifo')
        writer.join()
        self.assertEqual(status, 0, err)
        self.assertEqual(self.shell('"$RX11" import param 2 /dev/stdin < p.syx')[0], 0)
        self.assertEqual(self.shell('cat p.syx | "$RX11" import param 4 /dev/stdin')[0], 0)
        self.assertEqual(self.shell('"$RX11" import param 5 <(cat p.syx)')[0], 0)
        for bank in (1, 2, 4, 5):
            self.assertEqual(self.bank_file()[bank * RECORD + PARAM_DUMP:
                                              bank * RECORD + PARAM_DUMP + PARAM_SIZE], param)

    def test_a_terminal_on_standard_input_or_standard_output_is_refused(self):
        self.init_bank_file()
        self.write("p.syx", dump("param", 0))
        self.assertEqual(self.rx11("import", "param", "1", "p.syx")[0], 0)
        cases = [
            (["import", "param", "2", "-"], 66,
             "rx11: standard input is a terminal; - reads a file piped or redirected into rx11\n"),
            (["export", "param", "1", "-"], 73,
             "rx11: standard output is a terminal; - writes the dump's bytes into a pipe or a "
             "file (--hex writes them as text)\n"),
        ]
        before = self.bank_file()
        for args, status, err in cases:
            with self.subTest(args=args):
                rx = self.start(*args)
                self.assertEqual(rx.wait_exit(), status)
                self.assertEqual(rx.stderr(), err)
                self.assertEqual(bytes(rx.output), b"")
        self.assertEqual(self.bank_file(), before)
        rx = self.start("export", "--hex", "param", "1", "-")
        self.assertEqual(rx.wait_exit(), 0)
        self.assertEqual(rx.line(1), hex_text(dump("param", 0)).decode().strip()[:80])

    def test_a_signal_while_waiting_on_a_silent_pipe_ends_it_and_writes_nothing(self):
        path = self.init_bank_file()
        peer = self.peer()
        os.mkfifo(os.path.join(self.dir, "fifo"))
        cases = [
            (["import", "pattern", "1", "-"], signal.SIGINT),
            (["import", "pattern", "1", "-"], signal.SIGTERM),
            (["send", "-", "--midi", peer.path], signal.SIGINT),
            (["apply", "fifo", "--midi", peer.path], signal.SIGTERM),
        ]
        for args, sig in cases:
            with self.subTest(args=args, signal=sig):
                environment = dict(os.environ, LSAN_OPTIONS=LSAN_OPTIONS)
                environment.pop("RX11_MIDI", None)
                process = subprocess.Popen([RX11, *args], cwd=self.dir, env=environment,
                                           stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                time.sleep(0.5)
                self.assertIsNone(process.poll(), "waits for the pipe")
                process.send_signal(sig)
                status = process.wait(timeout=5)  # with standard input still open and silent
                process.stdin.close()
                out, err = process.stdout.read(), process.stderr.read()
                process.stdout.close()
                process.stderr.close()
                self.assertEqual((status, out, err), (128 + sig, b"", b""))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), bytes(84580))
                self.assertEqual(sorted(os.listdir(self.dir)), ["RX11.DAT", "fifo"])
                self.assertEqual(peer.settle(0.1), b"")


class ListForScripts(CommandTestCase):
    """list --tsv: five fields a line however the descriptions read, for cut and awk."""

    def test_every_line_has_its_five_fields_whatever_the_descriptions_hold(self):
        data = bytearray(10 * RECORD)

        def put(bank, kind, dump_bytes, description):
            at, desc = (0, PATTERN_DESC) if kind == "pattern" else (PARAM_DUMP, PARAM_DESC)
            at, desc = bank * RECORD + at, bank * RECORD + desc
            data[at:at + len(dump_bytes)] = dump_bytes
            data[desc] = len(description)
            data[desc + 1:desc + 1 + len(description)] = description

        put(2, "pattern", dump("pattern", 0), b"Caf\x82 Groove")  # 82: e acute in code page 437
        put(2, "param", dump("param", 0), b"Tab\there")
        damaged = bytearray(dump("param", 0))
        damaged[50] ^= 1
        put(4, "param", damaged, b"Hit")
        put(5, "pattern", bytes([0xF0, 0x43, 0, 0x7E]) + bytes([0xFF] * (PATTERN_SIZE - 4)), b"Cut")
        with open(os.path.join(self.dir, "RX11.DAT"), "wb") as f:
            f.write(data)
        status, out, err = self.rx11("list", "--tsv")
        self.assertEqual((status, err), (0, ""))
        lines = out.split("\n")
        self.assertEqual(lines.pop(), "")
        self.assertEqual([len(line.split("\t")) for line in lines], [5] * 10)
        self.assertEqual(lines[2], "2\tCaf\u00e9 Groove\twhole\tTab?here\twhole")
        self.assertEqual(lines[4], "4\t\tempty\tHit\tdamaged")
        self.assertEqual(lines[5], "5\tCut\tnot whole\t\tempty")
        self.assertEqual(lines[0], "0\t\tempty\t\tempty")
        # What a script does with it: the second field whatever the bytes of the first.
        cut = subprocess.run(["cut", "-f2"], input=out.encode(), capture_output=True, check=True)
        self.assertEqual(cut.stdout.decode().splitlines()[2], "Caf\u00e9 Groove")

    def test_tsv_goes_with_list_only(self):
        self.init_bank_file()
        self.assertEqual(self.rx11("export", "pattern", "1", "p.syx", "--tsv"),
                         (64, "", "rx11: --tsv does not go with export\n"
                                  "Try 'rx11 --help' for more information.\n"))


class ClosedDescriptors(CommandTestCase):
    """Standard descriptors a script closed (`<&-`, `>&-`, `2>&-`) before starting rx11."""

    def test_nothing_meant_for_a_closed_one_goes_into_a_file_the_command_opens(self):
        self.init_bank_file()
        pattern = dump("pattern", 0, salt=5)
        self.write("p.syx", pattern)
        for _ in range(2):
            status, out, err = self.shell(
                '"$RX11" import pattern 2 p.syx --force <&- >&- 2>&-; echo "status $?" >&2')
            self.assertEqual((out, err), (b"", "status 0\n"))
            bank = self.bank_file()
            self.assertEqual(len(bank), 84580, "no line appended to the bank file")
            self.assertEqual(bank[2 * RECORD:2 * RECORD + PATTERN_SIZE], pattern)
            self.assertEqual(bank[:2 * RECORD] + bank[3 * RECORD:], bytes(84580 - RECORD))

    def test_dash_on_a_closed_stream_is_refused_with_nothing_done(self):
        self.init_bank_file()
        self.write("p.syx", dump("param", 0, salt=3))
        self.assertEqual(self.rx11("import", "param", "1", "p.syx")[0], 0)
        before = self.bank_file()
        peer = self.peer()
        cases = [
            ("RX11_SIM_FAST=1 \"$RX11\" receive param - --midi sim --midi-log log >&-", 74,
             "rx11: standard output is closed\n"),
            ("RX11_SIM_FAST=1 \"$RX11\" receive param - --midi sim --midi-log /dev/null >&-", 74,
             "rx11: standard output is closed\n"),
            ('"$RX11" export param 1 - >&-', 74, "rx11: standard output is closed\n"),
            ('"$RX11" import param 2 - <&-', 66, "rx11: standard input is closed\n"),
            ('"$RX11" send - --midi %s --midi-log log <&-' % peer.path, 66,
             "rx11: standard input is closed\n"),
            ('"$RX11" apply - --midi %s <&-' % peer.path, 66, "rx11: standard input is closed\n"),
        ]
        for line, status, message in cases:
            with self.subTest(line=line):
                started = time.monotonic()
                self.assertEqual(self.shell(line, timeout=5), (status, b"", message))
                self.assertLess(time.monotonic() - started, 4, "refused at once")
                self.assertEqual(self.bank_file(), before)
                if os.path.exists(os.path.join(self.dir, "log")):
                    self.assertNotIn(b"F0 43", self.file("log"), "no dump in the MIDI log")
                self.assertEqual(peer.settle(0.1), b"")
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 sorted({"RX11.DAT", "RX11.DAT.bak", "p.syx", "log"} &
                                        set(os.listdir(self.dir))))


class Refusals(CommandTestCase):
    def test_a_damaged_syx_file_is_refused_with_what_was_found(self):
        path = self.init_bank_file()
        cases = [
            (b"", "rx11: bad.syx is empty"),
            (dump("pattern", 0)[:-1], "rx11: bad.syx ends inside a message: no F7 after the F0 at "
                                      "byte 0"),
            (dump("param", 0) * 2, "rx11: bad.syx holds 2 messages: 2 parameter dumps"),
            (dump("param", 0), "rx11: bad.syx holds a parameter dump, not a pattern/song dump"),
            (b"MThd\x00\x00\x00\x06", "rx11: bad.syx is a Standard MIDI File (it begins MThd), "
                                      "not a system-exclusive file"),
            (b"F0 43 00 7E 2G F7\n", "rx11: bad.syx holds '2G' at line 1, column 13, which is "
                                   "not hex bytes"),
        ]
        for content, message in cases:
            with self.subTest(message):
                with open(os.path.join(self.dir, "bad.syx"), "wb") as f:
                    f.write(content)
                self.assertEqual(self.rx11("import", "pattern", "1", "bad.syx"),
                                 (65, "", message + "\n"))
        with open(path, "rb") as f:
            self.assertEqual(f.read(), bytes(84580))

    def test_missing_files_existing_outputs_and_bad_arguments(self):
        self.assertEqual(self.rx11("list"),
                         (66, "", "rx11: there is no RX11.DAT; rx11 --init creates one\n"))
        self.init_bank_file()
        self.assertEqual(self.rx11("send", "none.syx"), (66, "", "rx11: there is no none.syx\n"))
        with open(os.path.join(self.dir, "taken.syx"), "wb") as f:
            f.write(b"mine")
        status, _, err = self.rx11("receive", "param", "taken.syx", "--midi", "/nonexistent")
        self.assertEqual((status, err), (73, "rx11: taken.syx exists; --force replaces it\n"))
        self.assertEqual(self.file("taken.syx"), b"mine")
        self.assertEqual(self.rx11("backup", "pattern", "1", "4")[0], 64)
        self.assertEqual(self.rx11("export", "drums", "1", "x.syx")[0], 64)

    def test_the_bank_file_held_by_the_menus_is_in_use_at_once(self):
        self.init_bank_file()
        menus = self.start()
        menus.expect("Select 1-9, Q to Quit : ")
        menus.keys("1")
        menus.expect("Select 1-4, Q to Quit : ")
        start = time.monotonic()
        self.assertEqual(self.rx11("list"), (75, "", "rx11: RX11.DAT is in use by another rx11\n"))
        self.assertLess(time.monotonic() - start, 1)
        menus.keys("q")


class FilesTheRunTakes(CommandTestCase):
    def test_a_midi_log_onto_the_bank_file_or_a_file_the_command_takes_is_refused(self):
        self.init_bank_file()
        self.write("p.syx", dump("param", 0))
        self.assertEqual(self.rx11("import", "param", "1", "p.syx")[0], 0)  # makes RX11.DAT.bak
        os.symlink("RX11.DAT", os.path.join(self.dir, "log"))
        before = {name: self.file(name) for name in os.listdir(self.dir) if name != "log"}
        refused = [
            (["--midi-log", "RX11.DAT", "start"], "RX11.DAT is the bank file"),
            (["--midi-log", "log", "--midi", "sim", "start"], "log is the bank file"),
            (["--midi-log", "RX11.DAT.bak", "backup", "param", "2"],
             "RX11.DAT.bak is the bank file's .bak copy"),
            (["--midi-log", "p.syx", "send", "p.syx"], "p.syx is the file send reads"),
            (["--midi-log", "out.syx", "receive", "param", "out.syx"],
             "out.syx is the file receive writes"),
        ]
        for args, what in refused:
            with self.subTest(args=args):
                self.assertEqual(self.rx11(*args),
                                 (73, "", "rx11: --midi-log %s; the log goes into a file of its "
                                          "own\n" % what))
        self.assertEqual({name: self.file(name) for name in os.listdir(self.dir) if name != "log"},
                         before)

    def test_a_midi_log_onto_the_file_behind_dash_is_refused(self):
        self.init_bank_file()
        self.write("p.syx", dump("param", 0, salt=2))
        self.assertEqual(self.rx11("import", "param", "1", "p.syx")[0], 0)
        self.write("out.syx", b"")
        before = {name: self.file(name) for name in os.listdir(self.dir)}
        refused = [
            ("RX11_SIM_FAST=1 \"$RX11\" receive param - --midi sim --midi-log /dev/stdout "
             ">>out.syx", "/dev/stdout is standard output, which receive writes"),
            ('"$RX11" export param 1 - --midi-log out.syx >>out.syx',
             "out.syx is standard output, which export writes"),
            ('RX11_SIM_FAST=1 "$RX11" send - --midi sim --midi-log /dev/stdin <p.syx',
             "/dev/stdin is standard input, which send reads"),
        ]
        for line, what in refused:
            with self.subTest(line=line):
                self.assertEqual(self.shell(line), (73, b"", "rx11: --midi-log %s; the log goes "
                                                             "into a file of its own\n" % what))
        self.assertEqual({name: self.file(name) for name in os.listdir(self.dir)}, before)

    def test_a_description_that_cannot_be_kept_is_said_and_a_descriptor_is_no_name(self):
        self.init_bank_file()
        self.write("p.syx", dump("param", 0))
        status, _, err = self.rx11("import", "param", "1", "p.syx", "--description",
                                   "Caf\u00e9\u2013Groove \U0001F941")
        self.assertEqual((status, err.splitlines()[0]),
                         (0, "rx11: the description is kept as 'Caf\u00e9?Groove ?'"))
        param_desc = RECORD + PARAM_DUMP + PARAM_SIZE
        self.assertEqual(self.bank_file()[param_desc:param_desc + 26],
                         bytes([13]) + b"Caf\x82?Groove ?" + bytes(12))
        status, _, err = self.shell('"$RX11" import param 7 <(cat p.syx)')
        self.assertEqual((status, err), (0, "rx11: saved the parameter dump (196 bytes) into bank "
                                            "7 of RX11.DAT\n"))
        status, out, _ = self.rx11("list")
        self.assertRegex(out.splitlines()[7], r"^7  -  +\d{4}-\d\d-\d\d \d\d:\d\d$")


class BankFileUnderOtherNames(CommandTestCase):
    """A bank file that has a second name, or that another tool puts in place during a run."""

    def test_a_hard_linked_bank_file_is_written_in_place_and_both_names_see_it(self):
        path = self.init_bank_file()
        os.link(path, os.path.join(self.dir, "OTHER"))
        self.write("p.syx", dump("param", 0))
        status, _, err = self.rx11("import", "param", "1", "p.syx")
        self.assertEqual((status, err),
                         (0, "rx11: RX11.DAT has 2 hard links: written in place to keep them; "
                             "RX11.DAT.bak holds it as it was\n"
                             "rx11: saved the parameter dump (196 bytes) into bank 1 of "
                             "RX11.DAT\n"))
        self.assertEqual(self.file("OTHER"), self.bank_file())
        self.assertEqual(os.stat(path).st_ino, os.stat(os.path.join(self.dir, "OTHER")).st_ino)
        self.assertEqual(self.bank_file()[RECORD + PARAM_DUMP:RECORD + PARAM_DUMP + PARAM_SIZE],
                         dump("param", 0))
        self.assertEqual(self.file("RX11.DAT.bak"), bytes(84580))
        self.assertEqual(self.rx11("import", "param", "2", "p.syx", "-q"), (0, "", ""))
        self.assertEqual(self.file("OTHER"), self.bank_file())

    def test_a_bank_file_moved_in_while_a_backup_waits_keeps_its_other_banks(self):
        self.init_bank_file()
        other = bytearray((i * 7 + 3) & 0x7F for i in range(10 * RECORD))
        param_desc = 2 * RECORD + PARAM_DUMP + PARAM_SIZE
        other[param_desc] = 0  # bank 2's parameter half is empty
        self.write("OTHER.DAT", bytes(other))
        peer = self.peer()
        reply = dump("param", 0, salt=11)
        backup = Command(["backup", "param", "2", "--description", "Moved", "--midi", peer.path],
                         self.dir)
        deadline = time.monotonic() + 10
        while request("param", 0) not in peer.received and time.monotonic() < deadline:
            peer.pump(0.02)
        os.rename(os.path.join(self.dir, "OTHER.DAT"), os.path.join(self.dir, "RX11.DAT"))
        status, _, err = self.answer(peer, backup, request("param", 0), reply)
        self.assertEqual(status, 0, err)
        expected = bytearray(other)
        at = 2 * RECORD + PARAM_DUMP
        expected[at:at + PARAM_SIZE] = reply
        expected[param_desc:param_desc + 6] = b"\x05Moved"
        self.assertEqual(self.bank_file(), bytes(expected))
        self.assertEqual(self.file("RX11.DAT.bak"), bytes(other))


class BankFileFromTheEnvironment(CommandTestCase):
    def test_rx11_file_names_the_bank_file_unless_file_does(self):
        os.mkdir(os.path.join(self.dir, "keep"))
        kept = os.path.join(self.dir, "keep", "B.DAT")
        env = {"RX11_FILE": kept}
        self.assertEqual(self.rx11("--init", env=env)[0], 0)
        self.assertEqual(sorted(os.listdir(self.dir)), ["keep"])
        with open(os.path.join(self.dir, "p.syx"), "wb") as f:
            f.write(dump("param", 0))
        self.assertEqual(self.rx11("import", "param", "4", "p.syx", env=env),
                         (0, "", "rx11: saved the parameter dump (196 bytes) into bank 4 of %s\n"
                             % kept))
        with open(kept, "rb") as f:
            self.assertEqual(f.read()[4 * RECORD + PARAM_DUMP:4 * RECORD + PARAM_DUMP + PARAM_SIZE],
                             dump("param", 0))
        self.assertEqual(self.rx11("list", env=env)[1].splitlines()[4].split(), ["4", "-", "p"])
        # --file wins; an empty RX11_FILE is no name at all.
        self.assertEqual(self.rx11("list", "--file", "none.dat", env=env)[0], 66)
        self.assertEqual(self.rx11("list", env={"RX11_FILE": ""}),
                         (66, "", "rx11: there is no RX11.DAT; rx11 --init creates one\n"))
        # The menus lock the bank file it names.
        menus = self.start(env=env)
        menus.expect("Select 1-9, Q to Quit : ")
        menus.keys("1")
        menus.expect("Select 1-4, Q to Quit : ")
        self.assertEqual(self.rx11("list", env=env),
                         (75, "", "rx11: %s is in use by another rx11\n" % kept))
        menus.keys("q")


if __name__ == "__main__":
    unittest.main()
