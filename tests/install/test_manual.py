"""The manual page: it renders cleanly, and it and --help list the same options and commands."""

import os
import re
import subprocess
import unittest

from common import BUILD_DIR, RX11, run, version

MANUAL = os.path.join(BUILD_DIR, "rx11.1")

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "SETTINGS", "OPTIONS", "ENVIRONMENT",
            "FILES", "EXIT STATUS", "EXAMPLES", "CONNECTING A REAL RX11", "COPYRIGHT", "SEE ALSO"]

OPTION = re.compile(r"(?<![\w-])--?[A-Za-z][\w-]*")


def manual_source():
    with open(MANUAL, encoding="utf-8") as f:
        return f.read()


def plain(roff):
    """A roff line as text: escapes and the macro name gone, quotes dropped."""
    text = re.sub(r"\\f(\[\w*\]|\(..|.)", "", roff).replace("\\-", "-").replace("\\ ", " ")
    text = re.sub(r"^\.[A-Za-z]+\s*", "", text)
    return text.replace('"', " ")


def section(source, name):
    """The lines of a manual section, up to the next .SH."""
    lines = source.splitlines()
    start = lines.index(f".SH {name}") + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith(".SH ")), len(lines))
    return lines[start:end]


def tags(lines):
    """The tag lines of the section's .TP paragraphs, as text."""
    return [plain(lines[i + 1]) for i, line in enumerate(lines[:-1]) if line.startswith(".TP")]


def entries(texts):
    """{option: its value's name or ""} for each text holding options, such as
    `-q, --quiet` or `--midi DEVICE`."""
    found = {}
    for text in texts:
        options = OPTION.findall(text)
        if not options:
            continue
        value = text[text.rfind(options[-1]) + len(options[-1]):].strip(" ,")
        for option in options:
            found[option] = value if option.startswith("--") else ""
    return found


def help_text():
    return run([RX11, "--help"]).stdout


def help_options():
    """The option column of --help's option lines (two blanks, then the option)."""
    return entries(re.split(r"\s{2,}", line.strip())[0]
                   for line in help_text().splitlines() if re.match(r"  -", line))


def command_entries(pairs):
    """{command word: its arguments} from (words, arguments) pairs, where `start|stop` stands for
    two words with the same arguments."""
    found = {}
    for words, arguments in pairs:
        for word in words.split("|"):
            found[word] = " ".join(arguments.split())
    return found


def help_commands():
    """{command word: its arguments} from the usage lines `rx11 [OPTIONS] WORD ARGS  what`."""
    pairs = []
    for line in help_text().splitlines():
        match = re.search(r"rx11 \[OPTIONS\] ([a-z|]+)(.*)", line)
        if match:
            pairs.append((match.group(1), re.split(r"\s{2,}", match.group(2))[0]))
    return command_entries(pairs)


class RenderingTest(unittest.TestCase):
    def test_renders_without_warnings(self):
        result = subprocess.run(["groff", "-man", "-ww", "-z", MANUAL],
                                capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_every_line_fits_a_terminal_of_80_columns(self):
        text = run(["groff", "-man", "-Tutf8", "-P-cbou", "-rLL=78n", MANUAL]).stdout
        wide = [line for line in text.splitlines() if len(line) > 78]
        self.assertEqual(wide, [])

    def test_has_its_sections(self):
        headings = [line[4:] for line in manual_source().splitlines() if line.startswith(".SH ")]
        self.assertEqual(headings, SECTIONS)

    def test_names_the_program_version(self):
        title = next(line for line in manual_source().splitlines() if line.startswith(".TH "))
        self.assertIn(f'"rx11 {version()}"', title)


class AgreesWithHelpTest(unittest.TestCase):
    def test_the_same_options_with_the_same_values(self):
        manual = entries(tags(section(manual_source(), "OPTIONS")))
        self.assertGreater(len(manual), 0)
        self.assertEqual(manual, help_options())

    def test_the_same_commands_with_the_same_arguments(self):
        manual = command_entries(tag.strip().partition(" ")[::2]
                                 for tag in tags(section(manual_source(), "COMMANDS")))
        self.assertGreater(len(manual), 0)
        self.assertEqual(manual, help_commands())


if __name__ == "__main__":
    unittest.main()
