"""Runs the launchers under the test run's Wine.

Each test gets a temp folder of its own with the program copied in, so that
the program's settings file (<program>.conf next to it) is the test's. The
environment (WINEPREFIX, LAUNCHER_BIN, LAUNCHER_TOOLS, ...) comes from CTest.
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from wine_errors import START_ATTEMPTS, WineErrors, note_restart, start_failure

BIN = os.environ.get("LAUNCHER_BIN", "")
TOOLS = os.environ.get("LAUNCHER_TOOLS", "")
SOURCE = os.environ.get("LAUNCHER_SOURCE", "")
BUILD = os.environ.get("LAUNCHER_BUILD", "")

LINE_TIME = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[launcher\] "


def windows_path(unix_path):
    """Wine maps the Unix root to drive Z:."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def unix_path(path):
    out = subprocess.run(["winepath", "-u", path], capture_output=True, text=True, check=True)
    return out.stdout.strip()


def wine_temp_folder():
    """The Unix path of %TEMP% inside the test prefix."""
    # Through run(): under load Wine's loader may fail cmd too.
    echoed = run("cmd", "/c", "echo", "%TEMP%")
    if echoed.code != 0:
        raise RuntimeError("cmd /c echo %%TEMP%% under Wine: %r" % echoed)
    return unix_path(echoed.output.strip())


def start(program, *arguments, **options):
    """Starts a wine process in the background; its standard error is in .errors."""
    command = [program, *arguments]
    errors = WineErrors(command)
    process = subprocess.Popen(["wine", *command], stdin=subprocess.DEVNULL, stderr=errors.file,
                               **options)
    process.errors = errors
    return process


class Run:
    def __init__(self, completed, errors=""):
        self.code = completed.returncode
        self.output = completed.stdout.decode("utf-8", errors="replace")
        self.errors = errors
        # Lines end in CR LF; the last one is complete or absent.
        self.lines = self.output.split("\r\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()

    def __repr__(self):
        text = "exit %d, output %r" % (self.code, self.output)
        return text + (", Wine's standard error %r" % self.errors if self.errors else "")


def run(program, *arguments, cwd=None, timeout=60):
    """Runs a program to its end; a start that Wine failed is made again."""
    for attempt in range(1, START_ATTEMPTS + 1):
        process = start(program, *arguments, cwd=cwd, stdout=subprocess.PIPE)
        try:
            output, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            process.errors.show("none, killed after %d s" % timeout)
            raise
        errors = process.errors.show(process.returncode)
        failure = start_failure(process.returncode, output, errors)
        if failure is None or attempt == START_ATTEMPTS:
            return Run(subprocess.CompletedProcess([], process.returncode, output), errors)
        note_restart(process.errors.command, failure)


# Why the launcher refuses a file whose handle lies at another path.
THROUGH_LINK = "it is reached through a link"


class LauncherCase(unittest.TestCase):
    """A temp folder with a copy of `program`; settings written on demand."""

    program = "service_launcher.exe"
    folder_name = "app"

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="launcher-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.folder = os.path.join(self.root, self.folder_name)
        # Writable by its owner alone whatever the umask: install and status
        # warn about a program folder that everyone may write.
        os.makedirs(self.folder, 0o755)
        self.exe = self.copy_program(self.program)

    def copy_program(self, name):
        target = os.path.join(self.folder, name)
        shutil.copyfile(os.path.join(BIN, name), target)
        return target

    def links_to(self, name):
        """A file real/<name> and the ways to reach it through a link that the
        launcher refuses: (case, path given, make(path) or None, reason)."""
        real = os.path.join(self.folder, "real")
        os.makedirs(real)
        os.symlink(real, os.path.join(self.folder, "linked"))
        target = os.path.join(real, name)
        cases = [
            ("symbolic link", "symlink.txt", lambda path: os.symlink(target, path), THROUGH_LINK),
            ("folder link", "linked\\" + name, None, THROUGH_LINK),
            ("hard link", "hardlink.txt", lambda path: os.link(target, path),
             "it has more than one name (a hard link)"),
        ]
        return real, target, cases

    def settings_path(self, program=None):
        stem = os.path.splitext(program or self.program)[0]
        return os.path.join(self.folder, stem + ".conf")

    def write_settings(self, text, program=None):
        with open(self.settings_path(program), "wb") as f:
            f.write(text.encode("utf-8"))

    def log_path(self):
        return os.path.join(self.folder, "wrapper.log")

    def log(self):
        """The launcher log so far, or "" before there is one."""
        try:
            with open(self.log_path(), "rb") as f:
                return f.read().decode("utf-8", errors="replace")
        except FileNotFoundError:
            return ""

    def launcher_lines(self):
        """The messages of the launcher's log lines, without their time stamps."""
        return re.findall(LINE_TIME + r"(.*)\r\n", self.log())

    def launch(self, *arguments, program=None):
        exe = os.path.join(self.folder, program) if program else self.exe
        return run(exe, *arguments, cwd=self.folder)

    def win(self, *parts):
        """Windows path of a file in the test folder."""
        return windows_path(os.path.join(self.folder, *parts))
