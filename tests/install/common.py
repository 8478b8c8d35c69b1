"""Where the tests of the installed program find the build, the sources and the program."""

import os
import subprocess
import sys

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DIR = os.environ.get("RX11_BUILD_DIR") or os.path.join(SOURCE_DIR, "build")
RX11 = os.environ.get("RX11_BIN") or os.path.join(BUILD_DIR, "rx11")

# The end-to-end tests' helpers (the pseudo-terminal driver, the stand-ins for a MIDI stack).
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

# For builds with the address sanitizer: what the libraries keep until the process ends.
LSAN_OPTIONS = "print_suppressions=0:suppressions=" + os.path.join(
    SOURCE_DIR, "tests", "e2e", "lsan_suppressions.txt")


def run(args, **kwargs):
    """The finished process of `args`, its output as text; a failure raises with its stderr."""
    env = dict(os.environ, LSAN_OPTIONS=LSAN_OPTIONS)
    env.update(kwargs.pop("env", {}))
    result = subprocess.run(args, capture_output=True, text=True, env=env, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{args} ended with {result.returncode}: {result.stderr}")
    return result


def version():
    """The version the built program reports, as in `rx11 1.0.0`."""
    return run([RX11, "--version"]).stdout.split()[1]


def version_text():
    """What the built program prints for --version."""
    return run([RX11, "--version"]).stdout


def license_notice():
    """The permission notice of LICENSE, from its first paragraph that begins "Permission"."""
    with open(os.path.join(SOURCE_DIR, "LICENSE")) as f:
        text = f.read()
    return text[text.index("Permission"):].strip()


def cached(name, build_dir=BUILD_DIR):
    """A value of a build's CMake cache, as `CMAKE_INSTALL_LIBDIR`."""
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise AssertionError(f"{name} is not in the build's cache")


def module_folder(build_dir=BUILD_DIR):
    """Where a build installs the MIDI stacks' modules, under the prefix."""
    return os.path.join(cached("CMAKE_INSTALL_LIBDIR", build_dir), "rx11")
