"""A launcher killed at any moment after it starts a Java leaves none behind:
Java and the -version probe of an installation are born inside the launcher's
kill-on-close job, so there is no moment between their creation and their
assignment. Each case kills the launcher with SIGKILL, as a crash or Task
Manager's End Task does, and looks for the double's processes by their
executable."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, RELEASE, InstallCase, make_zip  # noqa: E402
from java_bed import JavaCase, scm_tool  # noqa: E402
from wine_run import TOOLS, run, windows_path  # noqa: E402

ROUNDS = 5


def processes_of(exe):
    """The Windows pids of the running processes of `exe` (a Unix path)."""
    return [int(pid) for pid in
            run(os.path.join(TOOLS, "processes_of.exe"), windows_path(exe)).output.split()]


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ""


def assert_none_left(case, exe):
    # Kill-on-close ends the job's processes after the launcher is gone; the
    # bound only keeps a fault from hanging the run.
    deadline = time.monotonic() + 30
    while processes_of(exe):
        if time.monotonic() > deadline:
            left = processes_of(exe)
            for pid in left:
                scm_tool("kill", str(pid))
            case.fail("left running: %s" % left)
        time.sleep(0.2)


class KilledAfterStartingJava(JavaCase):

    def test_a_launcher_killed_right_after_starting_java_leaves_no_java(self):
        self.java_does("hang\n")
        exe = os.path.join(self.java_bin, "java.exe")
        for round in range(ROUNDS):
            with self.subTest(round=round):
                console = self.console()
                console.wait_for("Starting Java in ")
                console.kill()
                console.process.wait()
                assert_none_left(self, exe)


class KilledDuringTheProbe(InstallCase):

    def test_a_launcher_killed_during_the_probe_leaves_no_probe_and_the_next_start_installs(self):
        # The unpacked Java's -version hangs: the launcher is killed while it
        # waits for that probe.
        self.serve(data=make_zip(os.path.join(self.work, ARCHIVE),
                                 java_script="version: hang\n"))
        console = self.background_console()
        # The probe runs the Java where it is unpacked, before it becomes Java.
        unpacked = os.path.join(os.path.dirname(self.java), "Java.unpacking")
        argv = os.path.join(unpacked, "bin", "java_double.argv")
        self.wait_until(lambda: " version" in read_text(argv), "probe started")
        console.kill()
        console.process.wait()
        assert_none_left(self, os.path.join(unpacked, "bin", "java.exe"))

        # No probe keeps the unfinished Java in use: the next start removes it
        # and installs a Java whose probe answers.
        self.serve(data=make_zip(os.path.join(self.work, ARCHIVE)))
        result = self.console()
        lines = self.launcher_lines()
        self.assertIn("MavroMFT's own Java: Temurin %s is in %s" % (RELEASE, self.win("Java")),
                      lines, self.log())
        self.assertFalse([line for line in lines if "could not be removed" in line], lines)
        self.assertEqual(0, result.code, self.log())


if __name__ == "__main__":
    unittest.main()
