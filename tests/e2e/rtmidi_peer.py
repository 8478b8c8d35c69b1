"""An application that registers on a MIDI stack as RtMidi makes it: one client for its input
and another for its output, both asking for the same name. On JACK the second is given that
name with `-01` after it (`NAME:in`, `NAME-01:out`); on the ALSA sequencer both keep it.

The peer runs RtMidi itself (python3-rtmidi) in a process of its own (this file run as a
script), so that the test's own work never holds up RtMidi's callbacks. It reports every message
that reaches its input as one line on standard output (its bytes in hex) and answers the one
request given to it with the reply given to it. On JACK it also opens a client without ports
that reports every cycle the server missed as a line `xrun`, as jack_peer's peer does. It closes
its ports when its standard input closes.
"""

import os
import queue
import subprocess
import sys
import threading
import time

from jack_peer import XRUN, end_peer

HERE = os.path.dirname(os.path.abspath(__file__))
_OUTPUT = threading.Lock()  # the callbacks report from threads of their own


def _say(line):
    with _OUTPUT:
        print(line, flush=True)


class RtMidiPeer:
    """The peer process on `api` ("jack" or "alsa"), its clients named after `name`: it answers
    `request` with `reply`."""

    def __init__(self, api, name, request, reply, env=None, timeout=10.0):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "rtmidi_peer.py"), api, name, request.hex(),
             reply.hex()],
            env=dict(os.environ, **(env or {})), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        self._lines = queue.Queue()
        self.xruns = 0
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        if self._lines.get(timeout=timeout) != "ready":
            raise RuntimeError("the RtMidi peer did not start")
        self.messages = []

    def _read(self):
        for line in self.process.stdout:
            line = line.decode().strip()
            if line == XRUN:
                self.xruns += 1
            else:
                self._lines.put(line)
        self._lines.put(None)

    def wait_for_messages(self, count, timeout=10.0):
        """The messages received so far, once there are `count` of them or the time is up."""
        deadline = time.monotonic() + timeout
        while len(self.messages) < count:
            try:
                line = self._lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            self.messages.append(bytes.fromhex(line))
        return list(self.messages)

    def close(self, timeout=10.0):
        """Closes the peer's ports and ends it."""
        end_peer(self.process, self._reader, timeout)


def _watch_xruns(name):
    """A JACK client without ports that reports the cycles the server misses."""
    import jack

    watcher = jack.Client(name + " xruns", no_start_server=True)

    @watcher.set_xrun_callback
    def xrun(delay):
        _say(XRUN)

    watcher.activate()
    return watcher


def _run_peer(api, name, request, reply):
    import rtmidi

    stack = {"jack": rtmidi.API_UNIX_JACK, "alsa": rtmidi.API_LINUX_ALSA}[api]
    watcher = _watch_xruns(name) if api == "jack" else None
    receiver = rtmidi.MidiIn(stack, name)
    sender = rtmidi.MidiOut(stack, name)
    receiver.ignore_types(sysex=False, timing=False, active_sense=False)

    def arrived(event, data):
        message = bytes(event[0])
        _say(message.hex())
        if message == request:
            sender.send_message(reply)

    receiver.set_callback(arrived)
    receiver.open_virtual_port("in")
    sender.open_virtual_port("out")
    _say("ready")
    sys.stdin.read()  # until the test closes our standard input
    receiver.close_port()
    sender.close_port()
    receiver.delete()
    sender.delete()
    if watcher is not None:
        watcher.deactivate()
        watcher.close()


if __name__ == "__main__":
    _run_peer(sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3]), bytes.fromhex(sys.argv[4]))
