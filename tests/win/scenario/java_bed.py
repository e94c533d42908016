"""A launcher folder with the Java double as its Java, for supervision and
service scenarios.

The double lies in <folder>\\jdk\\bin\\java.exe and takes its instructions from
java_double.txt next to it (see tests/win/tools/java_double.cpp). The settings
name it with `java` and use a jar name that needs no provisioning.
"""
import os
import re
import shutil
import signal
import subprocess
import time

from wine_errors import START_ATTEMPTS, note_restart, start_failure
from wine_run import TOOLS, LauncherCase, Run, run, start


def scm_tool(*arguments, timeout=60):
    return run(os.path.join(TOOLS, "scm_tool.exe"), *arguments, timeout=timeout)


def statuses(text):
    """The fields of each "state=" line that scm_tool prints, as integers."""
    return [{key: int(value) for key, value in re.findall(r"(\w+)=(\d+)", line)}
            for line in text.splitlines() if line.startswith("state=")]


def wait_for_state(case, service, state, seconds, detail=None):
    """Polls the service until it reports `state`; fails `case` after `seconds`,
    with detail() as the message when given."""
    deadline = time.monotonic() + seconds
    while statuses(scm_tool("query", service).output)[0]["state"] != state:
        case.assertLess(time.monotonic(), deadline, detail() if detail else None)
        time.sleep(0.2)


def process_alive(windows_pid):
    return scm_tool("alive", str(windows_pid)).output.strip() == "alive"


class Background:
    """A launcher run in the background; its output is collected as it comes."""

    def __init__(self, exe, arguments, cwd):
        self.command = (exe, *arguments)
        self.cwd = cwd
        self.output_path = os.path.join(cwd, "console-%d.out" % time.monotonic_ns())
        self.attempts = 0
        self.launch()

    def launch(self):
        self.attempts += 1
        self.output_file = open(self.output_path, "wb")
        self.process = start(*self.command, cwd=self.cwd, stdout=self.output_file)

    def started_again(self):
        """After the end: when Wine failed the start itself, starts it again."""
        errors = self.process.errors.show(self.process.returncode)
        failure = start_failure(self.process.returncode, self.output(), errors)
        if failure is None or self.attempts == START_ATTEMPTS:
            return False
        note_restart(self.process.errors.command, failure)
        self.output_file.close()
        self.launch()
        return True

    def output(self):
        with open(self.output_path, "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def wait_for(self, pattern, timeout=30):
        """Waits until the output matches; returns the match."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = re.search(pattern, self.output())
            if found:
                return found
            if self.process.poll() is not None:
                found = re.search(pattern, self.output())
                if found:
                    return found
                if self.started_again():
                    continue
                raise AssertionError("launcher ended (%d) before %r:\n%s"
                                     % (self.process.returncode, pattern, self.output()))
            time.sleep(0.05)
        raise AssertionError("no %r within %d s:\n%s" % (pattern, timeout, self.output()))

    def ctrl_c(self):
        # Wine turns SIGINT into CTRL_C_EVENT for the console control handler.
        os.kill(self.process.pid, signal.SIGINT)

    def kill(self):
        os.kill(self.process.pid, signal.SIGKILL)

    def finish(self, timeout=60):
        """Waits for the end; returns a Run with the exit code and the output."""
        while True:
            try:
                self.process.wait(timeout=timeout)
            finally:
                if self.process.poll() is None:
                    self.process.kill()
                    self.process.wait()
            if not self.started_again():
                break
        self.output_file.close()
        return Run(subprocess.CompletedProcess([], self.process.returncode,
                                               self.output().encode("utf-8")),
                   self.process.errors.show(self.process.returncode))


class BackgroundConsoles:
    """For launcher cases: consoles run in the background and are stopped when
    the test ends."""

    def background_console(self):
        background = Background(self.exe, ["console"], self.folder)
        self.addCleanup(self.stop_background, background)
        return background

    def stop_background(self, background):
        if background.process.poll() is None:
            background.kill()
            background.process.wait()
        background.output_file.close()
        background.process.errors.show(background.process.returncode)


class JavaCase(BackgroundConsoles, LauncherCase):
    """A launcher folder whose settings run the Java double."""

    settings_lines = ""

    def setUp(self):
        super().setUp()
        self.java_bin = os.path.join(self.folder, "jdk", "bin")
        os.makedirs(self.java_bin)
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"),
                        os.path.join(self.java_bin, "java.exe"))
        self.write_java_settings()
        self.runs = []

    def write_java_settings(self, extra=""):
        self.write_settings("java=jdk\\bin\\java.exe\njar=app.jar\n" + self.settings_lines + extra)

    def java_does(self, script):
        with open(os.path.join(self.java_bin, "java_double.txt"), "w") as f:
            f.write(script)

    def java_runs(self):
        try:
            with open(os.path.join(self.java_bin, "java_double.runs")) as f:
                return int(f.read().strip() or 0)
        except FileNotFoundError:
            return 0

    def grandchild_pids(self):
        try:
            with open(os.path.join(self.java_bin, "java_double.grandchild")) as f:
                return [int(line) for line in f.read().split()]
        except FileNotFoundError:
            return []

    def console(self):
        return self.background_console()
