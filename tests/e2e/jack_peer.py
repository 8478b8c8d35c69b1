"""A JACK server of a test's own, and a JACK client in a process of its own that stands in for
the instrument.

The server runs the dummy driver (no audio hardware) under a name of its own, so that test
modules running side by side do not share one. The peer runs as a separate process (this file
run as a script), so that the test's own work never keeps its JACK callback from running in
time; it reports every event that reaches its input port as one line on standard output (its
bytes in hex and the frame it came at), and every
cycle the server missed (an xrun, which the server tells every client of) as a line
`xrun`; it answers a pattern/song dump request with the dump given to it; told so, it sends
timing clocks (F8) in every cycle, or a message once. It closes its ports before it exits, as
JACK clients must.
"""

import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DUMP_REQUEST_PREFIX = bytes([0xF0, 0x43])
XRUN = "xrun"
# What jackd says when the machine's registry of servers has no place left.
REGISTRY_FULL = "too many servers already active"


def unavailable():
    """Why JACK tests cannot run here; None when they can."""
    if shutil.which("jackd") is None:
        return "jackd is not installed (Debian package jackd2)"
    try:
        import jack  # noqa: F401
    except ImportError:
        return "the JACK client module is not installed (Debian package python3-jack-client)"
    return None


class RegistryFull(unittest.SkipTest):
    """jackd refused to start because the machine's registry of JACK servers is full: JACK2
    holds eight servers at once, and other programs' servers (other tests running at the same
    time) may take every place. A test that needs a server of its own cannot run then."""


class JackServer:
    """jackd with the dummy driver, named `rx11-e2e-PID-SUFFIX` through JACK_DEFAULT_SERVER."""

    def __init__(self, suffix="main", timeout=10.0):
        self.suffix = suffix
        self.name = "rx11-e2e-%d-%s" % (os.getpid(), suffix)
        self.env = {"JACK_DEFAULT_SERVER": self.name}
        environment = dict(os.environ, JACK_NO_AUDIO_RESERVATION="1", **self.env)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"],
            env=environment, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        deadline = time.monotonic() + timeout
        while not self._running():
            if self.process.poll() is not None or time.monotonic() > deadline:
                logged = self._logged()
                self.stop()
                if REGISTRY_FULL in logged:
                    raise RegistryFull("the machine's registry of JACK servers is full (%s)"
                                       % REGISTRY_FULL)
                raise RuntimeError("jackd did not start: " + logged[-500:])
            time.sleep(0.05)

    def _logged(self):
        """What jackd has written so far."""
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")

    def _running(self):
        environment = dict(os.environ, **self.env)
        result = subprocess.run(["jack_wait", "-c"], env=environment, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=10)
        return result.stdout.strip() == b"running"

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.send_signal(signal.SIGCONT)  # a stopped server takes its TERM then
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.kill()
        self.log.close()

    def kill(self):
        """Kills the server at once, as a crash would. JACK keeps a registry of eight servers on
        the machine, and a place in it is freed by a server's clean stop, or taken over by the
        next server of the same name, so such a server is started and stopped after it."""
        self.process.kill()
        self.process.wait()
        JackServer(self.suffix).stop()


def end_peer(process, reader, timeout):
    """Ends a peer process that closes its ports when its standard input closes, killing it if
    it has not gone within `timeout` seconds, then joins the thread that reads its reports."""
    if process.poll() is None:
        process.stdin.close()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    reader.join(timeout=10)
    process.stdout.close()


class JackPeer:
    """The peer process: JACK client `name` with MIDI ports `in` and `out`.

    `dump`, when given, is sent back whole for a pattern/song dump request (F0 43 2n 7E F7).
    Without `sends`, the peer has no port `out`: nothing can listen to it; without `listens`, no
    port `in`: nothing can send to it.
    """

    def __init__(self, name, env, dump=None, timeout=10.0, sends=True, listens=True):
        ports = [port for port, has in (("in", listens), ("out", sends)) if has]
        command = [sys.executable, os.path.join(HERE, "jack_peer.py"), name, ",".join(ports)]
        if dump is not None:
            command.append(dump.hex())
        self.process = subprocess.Popen(
            command, env=dict(os.environ, **env), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._lines = queue.Queue()  # each report with the time.monotonic() of its coming
        self.xruns = 0
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        if self._lines.get(timeout=timeout)[0] != "ready":
            raise RuntimeError("the JACK peer did not start")
        self.events = []
        self.event_times = []  # when the report of each event came
        self.event_frames = []  # the frame each event came at: the cycle's first + its offset

    def _read(self):
        for line in self.process.stdout:
            line = line.decode().strip()
            if line == XRUN:
                self.xruns += 1
            else:
                self._lines.put((line, time.monotonic()))
        self._lines.put((None, time.monotonic()))

    def wait_for_events(self, count, timeout=10.0):
        """The events received so far, once there are `count` of them or the time is up."""
        deadline = time.monotonic() + timeout
        while len(self.events) < count:
            try:
                line, at = self._lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            data, frame = line.split()
            self.events.append(bytes.fromhex(data))
            self.event_times.append(at)
            self.event_frames.append(int(frame))
        return list(self.events)

    def clock(self, per_cycle):
        """From now on sends `per_cycle` timing clocks (F8) in every cycle; 0 stops them."""
        self.process.stdin.write(b"clock %d\n" % per_cycle)
        self.process.stdin.flush()

    def send(self, message):
        """Sends `message` once, in the next cycle."""
        self.process.stdin.write(b"send %s\n" % message.hex().encode())
        self.process.stdin.flush()

    def close(self, timeout=10.0):
        """Closes the peer's ports and ends it."""
        end_peer(self.process, self._reader, timeout)


def _run_peer(name, listens, sends, dump):
    import jack

    events = queue.Queue()
    outgoing = []
    clocks = [0]  # timing clocks to send in every cycle
    client = jack.Client(name, use_exact_name=True, no_start_server=True)
    inport = client.midi_inports.register("in") if listens else None
    outport = client.midi_outports.register("out") if sends else None

    @client.set_xrun_callback
    def xrun(delay):
        events.put(XRUN)

    @client.set_process_callback
    def process(frames):
        start = client.last_frame_time
        for offset, data in inport.incoming_midi_events() if inport else ():
            event = bytes(data)
            frame = (start + offset) & 0xFFFFFFFF
            events.put("%s %d" % (event.hex(), frame))
            if dump and len(event) == 5 and event[:2] == DUMP_REQUEST_PREFIX and \
                    event[2] & 0xF0 == 0x20 and event[3:] == bytes([0x7E, 0xF7]):
                outgoing.append(dump)
        if outport is None:
            return
        outport.clear_buffer()
        while outgoing:
            try:
                outport.write_midi_event(0, outgoing[0])
            except jack.JackError:
                break  # no room left in this cycle's buffer: the rest goes next cycle
            outgoing.pop(0)
        for _ in range(clocks[0]):
            try:
                outport.write_midi_event(0, b"\xf8")
            except jack.JackError:
                break

    client.activate()
    print("ready", flush=True)

    def report():
        while True:
            event = events.get()
            if event is None:
                return
            print(event, flush=True)

    reporter = threading.Thread(target=report)
    reporter.start()
    for line in sys.stdin:  # until the test closes our standard input
        words = line.split()
        if len(words) == 2 and words[0] == "clock":
            clocks[0] = int(words[1])
        if len(words) == 2 and words[0] == "send":
            outgoing.append(bytes.fromhex(words[1]))
    client.deactivate()
    if inport is not None:
        inport.unregister()
    if outport is not None:
        outport.unregister()
    client.close()
    events.put(None)
    reporter.join()


if __name__ == "__main__":
    _run_peer(sys.argv[1], "in" in sys.argv[2].split(","), "out" in sys.argv[2].split(","),
              bytes.fromhex(sys.argv[3]) if len(sys.argv) > 3 else None)
