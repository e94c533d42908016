"""A stop that reaches the service after the supervisor has looked for one and
before Java runs: the supervisor stops that Java within the stop timeout, and
the watchdog for a stop without a Java leaves the process alone. The
stop-window test build holds its start of Java until the stop request has
come, so the stop lands in that window on every run."""
import os
import shutil
import time
import unittest

from java_bed import JavaCase, scm_tool, statuses
from wine_run import TOOLS

SERVICE = "MvtStopWindow"
STOP = 1  # SERVICE_CONTROL_STOP


class StopWhileJavaStarts(JavaCase):
    program = "service_launcher_stopwindow.exe"
    settings_lines = "service_name=%s\nstop_timeout_secs=20\n" % SERVICE

    def copy_program(self, name):
        target = os.path.join(self.folder, name)
        shutil.copyfile(os.path.join(TOOLS, name), target)
        return target

    def wait_until(self, condition, what, timeout=60):
        deadline = time.monotonic() + timeout
        while not condition():
            self.assertLess(time.monotonic(), deadline, "no %s:\n%s" % (what, self.log()))
            time.sleep(0.05)

    def state(self):
        return statuses(scm_tool("query", SERVICE).output)[0]

    def test_a_java_started_after_the_stop_gets_the_whole_stop_timeout(self):
        # Longer than the watchdog's 5 seconds, well within the stop timeout.
        self.java_does("out up\nwait_stdin\nsleep 8000\nout bye\nexit 0\n")
        self.assertEqual(0, self.launch("install").code)
        self.addCleanup(self.launch, "uninstall")
        self.assertEqual("ok", scm_tool("start", SERVICE).output.strip())
        # Logged after the supervisor's look for a stop, before its start of
        # Java, which now waits for the stop.
        self.wait_until(lambda: any(line.startswith("Starting Java in ")
                                    for line in self.launcher_lines()), "start of Java")
        self.assertEqual("ok", scm_tool("control", SERVICE, str(STOP)).output.strip())
        self.wait_until(lambda: self.state()["state"] == 1, "STOPPED")

        status = self.state()
        self.assertEqual((0, 0), (status["win32"], status["specific"]), status)
        lines = self.launcher_lines()
        self.assertFalse([line for line in lines if line.startswith("The start did not end")],
                         lines)
        self.assertTrue([line for line in lines if line.startswith("Java started, pid ")], lines)
        self.assertIn("Stop requested: closing Java's input so it shuts down "
                      "(allowing 20 seconds)", lines)
        self.assertIn("Java stopped, exit code 0", lines)
        self.assertEqual("Service stopped", lines[-1])
        self.assertIn("\nbye\n", self.log())  # Java ended by itself


if __name__ == "__main__":
    unittest.main()
