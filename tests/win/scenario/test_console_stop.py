"""Console mode: stopping Java by closing its input, the stop timeout and the
kill, the control line, FIPS, and Java's lifetime tied to the launcher."""
import math
import os
import re
import shutil
import time
import unittest

from java_bed import Background, JavaCase, process_alive, scm_tool
from wine_run import TOOLS

STOP_LINE = "Stop requested: closing Java's input so it shuts down (allowing %d seconds)"

# The supervisor waits for a stopping Java in slices of STOP_POLL_MS
# (win/restart_policy.h) and looks at the clock after each one, so the kill
# comes at the end of the first slice that reaches the stop timeout, and never
# before the first slice has ended.
STOP_POLL_SECONDS = 2


def kill_due(timeout_secs):
    """Seconds from the stop line to the kill."""
    return max(1, math.ceil(timeout_secs / STOP_POLL_SECONDS)) * STOP_POLL_SECONDS


class ConsoleStop(JavaCase):
    settings_lines = "stop_timeout_secs=30\n"

    def java_pid(self, console):
        return int(console.wait_for(r"Java started, pid (\d+)").group(1))

    def test_ctrl_c_closes_javas_input_and_logs_its_own_exit_code(self):
        self.java_does("out up\nwait_stdin\nout bye\nexit 3\n")
        console = self.console()
        console.wait_for(r"\nup\r?\n")
        console.ctrl_c()
        result = console.finish()
        self.assertEqual(0, result.code, result)
        for text in (result.output, self.log()):
            self.assertIn(STOP_LINE % 30, text)
            self.assertIn("Java stopped, exit code 3", text)
            self.assertIn("bye\n", text)
        self.assertEqual(
            ["Running in the console (launcher 1.0); Ctrl+C stops Java",
             "Starting Java in %s: \"%s\" -XX:-UseBASE64Intrinsics -Dmavromft.launcher=1.0 "
             "-jar \"%s\""
             % (self.win(), self.win("jdk", "bin", "java.exe"), self.win("app.jar")),
             "Java started, pid %d" % self.java_pid(console),
             STOP_LINE % 30, "Java stopped, exit code 3"],
            self.launcher_lines())
        self.assertEqual(1, self.java_runs())

    def test_unknown_setting_and_bad_number_reach_the_log_before_java_starts(self):
        self.write_java_settings("colour=blue\nstop_timeout_secs=soon\n")
        self.java_does("out up\nwait_stdin\nexit 0\n")
        console = self.console()
        console.wait_for(r"\nup\r?\n")
        console.ctrl_c()
        result = console.finish()
        self.assertEqual(0, result.code, result)
        settings = self.win("service_launcher.conf")
        lines = self.launcher_lines()
        self.assertEqual(["Running in the console (launcher 1.0); Ctrl+C stops Java",
                          "Unknown setting: colour (%s)" % settings,
                          "Ignored bad number: stop_timeout_secs (%s)" % settings],
                         lines[:3])
        self.assertTrue(lines[3].startswith("Starting Java in "), lines)
        # The bad number kept the value of the line before it.
        self.assertIn(STOP_LINE % 30, lines)

    def test_java_that_ignores_the_stop_is_killed_at_the_first_slice_after_the_timeout(self):
        for seconds in (0, 2, 3):
            # Half a second early for the clocks of two processes; before the
            # next slice would have ended.
            earliest = kill_due(seconds) - 0.5
            latest = kill_due(seconds) + STOP_POLL_SECONDS - 0.1
            with self.subTest(stop_timeout_secs=seconds, kill_due=kill_due(seconds)):
                self.write_java_settings("stop_timeout_secs=%d\n" % seconds)
                self.java_does("out up\nhang\n")
                console = self.console()
                pid = self.java_pid(console)
                console.wait_for(r"\nup\r?\n")
                console.ctrl_c()
                # Timed from the stop line, so that the signal's delivery does not count.
                console.wait_for(re.escape(STOP_LINE % seconds))
                asked = time.monotonic()
                console.wait_for("Java did not stop within %d seconds; killing it" % seconds)
                waited = time.monotonic() - asked
                result = console.finish()
                self.assertEqual(0, result.code, result)
                self.assertGreaterEqual(waited, earliest)
                self.assertLess(waited, latest)
                self.assertIn(STOP_LINE % seconds, result.output)
                self.assertIn("Java stopped, exit code 1", result.output)
                self.assertFalse(process_alive(pid))

    def test_control_line_sets_the_timeout_until_the_next_start(self):
        # Run 1 shortens the timeout and asks for a restart; run 2 sees the
        # setting again and must be stopped within it.
        self.java_does("run 1: out MAVROFTP_LAUNCHER:stop_timeout_secs=1\n"
                       "run 1: exit 64\n"
                       "run 2: out MAVROFTP_LAUNCHER:stop_timeout_secs=2\n"
                       "run 2: out second\n"
                       "run 2: hang\n")
        console = self.console()
        console.wait_for(r"\nsecond\r?\n")
        console.ctrl_c()
        result = console.finish()
        self.assertEqual(0, result.code, result)
        lines = self.launcher_lines()
        self.assertIn("Java set the stop timeout to 1 seconds", lines)
        self.assertIn("Java asked for a restart (exit code 64); starting it again", lines)
        self.assertIn("Java set the stop timeout to 2 seconds", lines)
        self.assertIn(STOP_LINE % 2, lines)
        self.assertIn("Java did not stop within 2 seconds; killing it", lines)

        # A restart reads the settings again: Java's value is gone.
        self.java_does("run 3: out MAVROFTP_LAUNCHER:stop_timeout_secs=5\nrun 3: exit 64\n"
                       "run 4: out fourth\nrun 4: wait_stdin\nrun 4: exit 0\n")
        console = self.console()
        console.wait_for(r"\nfourth\r?\n")
        console.ctrl_c()
        result = console.finish()
        self.assertEqual(0, result.code, result)
        self.assertIn(STOP_LINE % 30, result.output)
        self.assertIn("Java stopped, exit code 0", result.output)

    def test_fips_exit_is_reported_and_not_restarted(self):
        settings = self.win("service_launcher.conf")
        message = ("MavroMFT did not start: Java ended with exit code 78 because FIPS mode could "
                   "not start (-Dmavromft.fips=true in java_params of %s). %s is not started "
                   "again: fix what Java names (java -jar MavroFTP.jar -FIPS_CHECK in %s lists "
                   "it), then run it again.")
        cases = [
            ("out FIPS mode can not start: no approved provider\nexit 78\n",
             "Java: FIPS mode can not start: no approved provider MavroMFT"),
            ("out something else\nexit 78\n", "Java's reason is in the log above. MavroMFT"),
        ]
        for script, middle in cases:
            with self.subTest(script=script):
                self.java_does(script)
                runs_before = self.java_runs()
                result = self.console().finish()
                self.assertEqual(78, result.code, result)
                self.assertIn(message % (settings, middle, self.win()), self.launcher_lines())
                self.assertEqual(runs_before + 1, self.java_runs())

    def test_application_build_names_its_own_product(self):
        exe = self.copy_program("gui_launcher.exe")
        self.write_settings("java=jdk\\bin\\java.exe\njar=app.jar\n", program="gui_launcher.exe")
        self.java_does("exit 78\n")
        background = Background(exe, ["console"], self.folder)
        self.addCleanup(self.stop_background, background)
        result = background.finish()
        self.assertEqual(78, result.code, result)
        self.assertIn("MavroTest did not start: Java ended with exit code 78 because FIPS mode "
                      "could not start (-Dmavromft.fips=true in java_params of %s). Java's "
                      "reason is in the log above. MavroTest is not started again"
                      % self.win("gui_launcher.conf"), self.log())

    def test_killing_the_launcher_kills_java_but_not_what_java_started(self):
        self.java_does("grandchild 60000\nout up\nhang\n")
        console = self.console()
        pid = self.java_pid(console)
        console.wait_for(r"\nup\r?\n")
        grandchild = self.grandchild_pids()
        self.assertEqual(1, len(grandchild))
        self.addCleanup(scm_tool, "kill", str(grandchild[0]))
        self.assertTrue(process_alive(pid))
        console.kill()
        console.finish()
        self.assertEqual(0, scm_tool("wait_gone", str(pid), "10000").code)
        self.assertTrue(process_alive(grandchild[0]))

    def test_a_process_holding_javas_output_does_not_hold_up_the_launcher(self):
        # The grandchild inherits Java's output pipe and keeps it open for 30 s:
        # the launcher gives the pump a bounded time once Java is gone.
        self.java_does("grandchild_inherit 30000\nout up\nexit 0\n")
        started = time.monotonic()
        result = self.console().finish()
        took = time.monotonic() - started
        for pid in self.grandchild_pids():
            self.addCleanup(scm_tool, "kill", str(pid))
        self.assertEqual(0, result.code, result)
        self.assertLess(took, 15)
        self.assertIn("up\n", self.log())
        self.assertEqual("Java exited normally (code 0); stopping", self.launcher_lines()[-1])

    def test_java_that_cannot_start(self):
        self.write_settings("java=missing\\java.exe\njar=app.jar\n")
        result = self.console().finish()
        self.assertEqual(1, result.code, result)
        lines = self.launcher_lines()
        self.assertTrue(any(re.match(r"Can't start Java: .+", line) for line in lines), lines)
        self.assertFalse(any(line.startswith("Java started") for line in lines), lines)


    def test_console_without_settings_runs_the_default_jar_in_the_program_folder(self):
        os.remove(self.settings_path())
        own_java = os.path.join(self.folder, "Java", "bin")
        os.makedirs(own_java)
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"), os.path.join(own_java, "java.exe"))
        with open(os.path.join(own_java, "java_double.txt"), "w") as f:
            f.write("exit 0\n")
        with open(os.path.join(self.folder, "MavroLauncher.jar"), "wb") as f:
            f.write(b"PK\x05\x06" + bytes(18))
        result = self.console().finish()
        self.assertEqual(0, result.code, result)
        with open(os.path.join(own_java, "java_double.argv")) as f:
            record = f.read()
        self.assertIn("cwd %s\n" % self.win(), record)
        jar = re.search(r"arg -jar\narg (.*)\n", record).group(1)
        self.assertRegex(jar, r"^%s\\MavroLauncher-\d+-1\.jar$"
                         % re.escape(self.win("backup", "_tmp")))
        # The run's copy of the jar is gone once Java has ended.
        self.assertEqual([], os.listdir(os.path.join(self.folder, "backup", "_tmp")))
        self.assertEqual("Java exited normally (code 0); stopping", self.launcher_lines()[-1])


if __name__ == "__main__":
    unittest.main()
