"""Stand-ins for a MIDI stack's surroundings, for tests of how the program finds a stack: the
socket a JACK server listens on, with no server behind it, and a folder in which the libraries
that only the stacks' modules link are files that cannot be loaded; and what an ELF file links
and a run loaded, for tests of which modules a run loads.

The program looks for a JACK server's socket before it loads its JACK module; with the module
missing, or its libraries unusable, nothing ever talks to the stand-in socket.
"""

import os
import re
import socket
import subprocess
import tempfile

JACK_SOCKET_DIR = "/dev/shm"


def needed(elf):
    """The sonames an ELF file links (the NEEDED entries of its dynamic section)."""
    out = subprocess.run(["readelf", "-d", elf], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", out)


def loaded_names(ld_debug):
    """The names of the files that the dynamic loader's report (LD_DEBUG=files) says it
    loaded."""
    return {os.path.basename(path) for path in re.findall(r"file=(\S+) \[", ld_debug)}


def module_files(program):
    """The stacks' modules beside a built program (the build tree puts them there)."""
    folder = os.path.dirname(os.path.abspath(program))
    return [os.path.join(folder, name) for name in ("rx11-jack.so", "rx11-alsa.so")]


def stack_libraries(program, modules):
    """The sonames that the modules link and the program does not: the stacks' libraries."""
    of_modules = {name for module in modules for name in needed(module)}
    return sorted(of_modules - set(needed(program)))


class JackServerSocket:
    """A listening socket where a JACK2 server of this user named `JACK_DEFAULT_SERVER` (see
    env) would listen; nobody answers on it. Close it to remove it."""

    def __init__(self):
        self.name = "rx11-stand-in-%d" % os.getpid()
        self.path = "%s/jack_%s_%d_0" % (JACK_SOCKET_DIR, self.name, os.getuid())
        self.env = {"JACK_DEFAULT_SERVER": self.name}
        if os.path.exists(self.path):
            os.unlink(self.path)
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.bind(self.path)
        self.socket.listen()

    def close(self):
        self.socket.close()
        if os.path.exists(self.path):
            os.unlink(self.path)


class UnusableLibraries:
    """A folder that holds an empty file for each of `sonames`, first on the library path
    (env): the dynamic loader finds them there and cannot load them, as if the stacks'
    libraries were not installed. Close it to remove it."""

    def __init__(self, sonames):
        self.sonames = sonames
        self.dir = tempfile.TemporaryDirectory(prefix="rx11-no-libs-")
        for soname in sonames:
            open(os.path.join(self.dir.name, soname), "wb").close()
        self.env = {"LD_LIBRARY_PATH": self.dir.name}

    def close(self):
        self.dir.cleanup()
