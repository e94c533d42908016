"""The double-click start of gui_launcher.exe under Wine on the test display:
with a Java, the application starts with javaw.exe and no window shows; the
message boxes of a start that fails (also on a setting too long to use), of
a Java that ends at once and of a FIPS failure, read from the screen and
answered like a user; the application start's own log."""
import os
import re
import shutil
import time
import unittest

import gui_bed
from gui_bed import fields, read_window, screenshot, unescaped
from wine_run import TOOLS, LauncherCase

# Wine lets a program that the service manager did not start wait 10 s in
# StartServiceCtrlDispatcherW before it refuses; Windows refuses at once.
START_MS = 40000
APPLICATION_BOX = "MavroTest"
FIPS_BOX = "MavroTest: FIPS mode could not start"


class ApplicationStart(LauncherCase):
    program = "gui_launcher.exe"

    def setUp(self):
        gui_bed.use_display()
        # The system Java of the machine must not be found.
        for name in ("JAVA_HOME", "JAVA_PATH"):
            os.environ.pop(name, None)
        super().setUp()
        self.launcher = None

    def tearDown(self):
        if self.launcher:
            gui_bed.end_program(self.launcher)

    def own_java(self, script):
        """The Java double as the own Java's javaw.exe, doing `script`."""
        self.java_bin = os.path.join(self.folder, "Java", "bin")
        os.makedirs(self.java_bin)
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"),
                        os.path.join(self.java_bin, "javaw.exe"))
        with open(os.path.join(self.java_bin, "java_double.txt"), "w") as f:
            f.write(script)

    def java_command_lines(self):
        try:
            with open(os.path.join(self.java_bin, "java_double.args"), encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def double_click(self):
        """Starts the launcher without arguments, as Explorer does."""
        self.launcher = gui_bed.double_click(self.exe, self.folder)

    def exit_code(self, timeout=60):
        return self.launcher.wait(timeout=timeout)

    def log_path(self):
        return os.path.join(self.folder, "logs", "mavrotest_launcher.log")

    def log(self):
        with open(self.log_path(), "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def read_box(self, title, shot):
        code, lines = read_window("box", str(START_MS), title)
        self.assertEqual(code, 0, lines)
        screenshot(shot)
        seen = fields(lines)
        self.assertEqual(seen["buttons"], "OK")
        self.assertEqual(seen["icon"], "error")
        return unescaped(seen["text"])

    def press_ok(self, title):
        code, lines = read_window("press", title)
        self.assertEqual(code, 0, lines)

    def test_usable_java_runs_with_javaw_and_no_window(self):
        # An error exit after Java ran a while is an end like any other; the
        # launcher only logs its code.
        for java_exit, run_ms in ((0, 2500), (5, 11000)):
            with self.subTest(java_exit=java_exit):
                self.setUp_folder_again()
                self.write_settings("log_file=elsewhere.log\n")
                self.own_java("out started by the launcher\nsleep %d\nexit %d\n"
                              % (run_ms, java_exit))
                self.double_click()
                # From the double-click until Java runs, and a while after.
                code, lines = read_window("absent", str(START_MS),
                                          self.win("Java", "bin", "java_double.args"))
                self.assertEqual(code, 0, lines)
                # The launcher waits in the background while the application runs.
                self.assertIsNone(self.launcher.poll())
                self.assertEqual(self.exit_code(), 0)
                screenshot("application_start_java_ran")

                command = self.java_command_lines()
                self.assertEqual(len(command), 1, command)
                javaw = self.win("Java", "bin", "javaw.exe")
                self.assertTrue(command[0].startswith('"%s" ' % javaw), command[0])
                self.assertNotIn("-Dmavromft.launcher=1.0", command[0])
                self.assertTrue(command[0].endswith(' -jar "%s"' % self.win("MavroTest.jar")),
                                command[0])
                # Java's output went into the application start's own log only.
                self.assertIn("started by the launcher", self.log())
                self.assertFalse(os.path.exists(os.path.join(self.folder, "elsewhere.log")))
                self.assertFalse(os.path.exists(os.path.join(self.folder, "wrapper.log")))
                ended = re.findall(r"\[launcher\] (.*)\r\n", self.log())
                self.assertEqual(len(ended), 1 if java_exit else 0, ended)
                if java_exit:
                    self.assertRegex(ended[0], r"^Java ended with exit code 5 after 1\d s$")

    def test_java_that_ends_at_once_is_reported(self):
        self.own_java("err Error: Could not find or load main class\nexit 1\n")
        self.double_click()
        text = self.read_box(APPLICATION_BOX, "box_java_ended_at_once")
        command = ('"%s" -XX:-UseBASE64Intrinsics -jar "%s"'
                   % (self.win("Java", "bin", "javaw.exe"), self.win("MavroTest.jar")))
        self.assertEqual(text, "MavroTest stopped right after it started: Java ended with exit "
                               "code 1.\n\n%s\n\nWhat Java wrote is in %s."
                               % (command, self.win("logs", "mavrotest_launcher.log")))
        self.press_ok(APPLICATION_BOX)
        self.assertEqual(self.exit_code(), 1)
        self.assertRegex(self.log(), r"Error: Could not find or load main class\r?\n"
                                     r".*\[launcher\] Java ended with exit code 1 after \d s\r\n")

    def setUp_folder_again(self):
        """A fresh folder for each case of a table."""
        self.tearDown()
        shutil.rmtree(self.folder)
        os.makedirs(self.folder)
        self.exe = self.copy_program(self.program)

    def test_java_that_cannot_start_without_a_provisioning_failure(self):
        # No Java anywhere and a jar that needs no own Java: the system folder's
        # javaw.exe (Wine's is C:\windows\system32), which is not there.
        self.write_settings("jar=app.jar\n")
        self.double_click()
        text = self.read_box(APPLICATION_BOX, "box_java_cannot_start")
        command = ('"C:\\windows\\system32\\javaw.exe" -XX:-UseBASE64Intrinsics -jar "%s"'
                   % self.win("app.jar"))
        found = re.fullmatch(r"Could not start Java: (.+)\n\n(.*)\n\nInstall Java 25 or later, "
                             r"or put it in the Java folder next to this program\.", text)
        self.assertIsNotNone(found, text)
        # The cause in Wine's wording or Windows'.
        self.assertRegex(found.group(1), r"^(File not found|The system cannot find the file "
                                         r"specified)\.$")
        self.assertEqual(found.group(2), command)
        self.assertIsNone(self.launcher.poll())  # the box waits for the user
        self.press_ok(APPLICATION_BOX)
        self.assertEqual(self.exit_code(), 1)
        self.assertIn("[launcher] Could not start Java: %s (%s)\r\n" % (found.group(1), command),
                      self.log())

    def test_java_does_not_start_on_a_setting_that_does_not_fit(self):
        self.own_java("exit 0\n")
        self.write_settings("launch_params=%s\n" % ("a" * 8192))
        self.double_click()
        text = self.read_box(APPLICATION_BOX, "box_setting_too_long")
        expected = ("Can't start Java: the setting launch_params is longer than 8191 characters "
                    "(%s)" % self.win("gui_launcher.conf"))
        self.assertEqual(expected, text)
        self.press_ok(APPLICATION_BOX)
        self.assertEqual(self.exit_code(), 1)
        self.assertEqual([], self.java_command_lines())
        self.assertIn("[launcher] %s\r\n" % expected, self.log())

    def test_fips_failure_box_names_javas_line(self):
        reason = "FIPS mode can not start: no approved provider"
        self.own_java("out %s\nexit 78\n" % reason)
        self.double_click()
        text = self.read_box(FIPS_BOX, "box_fips")
        self.assertEqual(
            text,
            "MavroTest did not start: Java ended with exit code 78 because FIPS mode could not "
            "start (-Dmavromft.fips=true in java_params of %s). Java: %s MavroTest is not "
            "started again: fix what Java names (java -jar MavroFTP.jar -FIPS_CHECK in %s lists "
            "it), then start MavroTest again." % (self.win("gui_launcher.conf"), reason,
                                                  self.win()))
        self.press_ok(FIPS_BOX)
        self.assertEqual(self.exit_code(), 78)

    def test_own_log_rolls_at_one_mebibyte_and_keeps_two(self):
        logs = os.path.join(self.folder, "logs")
        os.makedirs(logs)
        old = ["mavrotest_launcher-20200101-00000%d.log" % i for i in range(3)]
        for name in old:
            with open(os.path.join(logs, name), "w") as f:
                f.write("old\n")
        with open(self.log_path(), "wb") as f:
            f.write(b"x" * (1048576 - 10))
        self.write_settings("log_file=elsewhere.log\nlog_roll_size_mb=50\nlog_keep=9\n")
        self.own_java("out a line that does not fit any more\n")
        self.double_click()
        self.assertEqual(self.exit_code(), 0)
        rolled = sorted(n for n in os.listdir(logs) if n != "mavrotest_launcher.log")
        self.assertEqual(len(rolled), 2, rolled)
        self.assertEqual(rolled[0], old[2])
        self.assertRegex(rolled[1], r"^mavrotest_launcher-\d{8}-\d{6}\.log$")
        self.assertEqual(os.path.getsize(os.path.join(logs, rolled[1])), 1048576 - 10)
        self.assertIn("a line that does not fit any more", self.log())
        self.assertFalse(os.path.exists(os.path.join(self.folder, "elsewhere.log")))


if __name__ == "__main__":
    unittest.main()
