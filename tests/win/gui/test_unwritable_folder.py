"""The double-click start of gui_launcher.exe where an administrator installed
it, by a standard user who cannot write the program's folder (a Unix user of
its own under Wine, see user_bed.py): the log goes to the user's
%LOCALAPPDATA%\\MavroTest\\logs and says why in its first line; a Java that
ends at once is reported; an own Java is provisioned into, found in and
announced from %LOCALAPPDATA%\\MavroTest while Java still runs in the program
folder, and a Java staged there is swapped in there; the boxes advise only
what the user can do and name only a log that exists; and nothing is written
into the program folder."""
import os
import re
import shutil
import socket
import sys
import unittest

import gui_bed
from gui_bed import fields, screenshot, unescaped
from user_bed import StandardUser

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenario"))
from install_bed import RELEASE, jre_tree, make_zip  # noqa: E402
from adoptium_double import AdoptiumDouble  # noqa: E402
from gpg_signer import Signer  # noqa: E402
from wine_run import BIN, TOOLS, windows_path  # noqa: E402

START_MS = 40000  # Wine's service dispatcher waits 10 s before a user start goes on
TITLE = "MavroTest"
DENIED = "Access denied."
FIRST_LINE = r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[launcher\] (.*)\r\n"


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class UnwritableProgramFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gui_bed.use_display()
        cls.user = StandardUser()
        cls.user.set_up()

    @classmethod
    def tearDownClass(cls):
        cls.user.tear_down()

    def setUp(self):
        self.launcher = None
        local = self.user.local_app_data()
        self.per_user = os.path.join(local, "MavroTest")
        self.per_user_win = self.user.local_app_data_win() + "\\MavroTest"
        shutil.rmtree(self.per_user, True)
        os.chmod(local, 0o755)
        self.folder = self.user.program_folder("MavroTest-%s" % self._testMethodName)
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.exe = os.path.join(self.folder, "gui_launcher.exe")
        # The delivered program; a download that must pass the signature check
        # takes the test build that trusts the test key instead.
        shutil.copyfile(os.path.join(BIN, "gui_launcher.exe"), self.exe)
        with open(os.path.join(self.folder, "MavroTest.jar"), "wb") as f:
            f.write(b"PK application jar")

    def tearDown(self):
        if self.launcher:
            gui_bed.end_program(self.launcher)

    def win(self, *parts):
        return windows_path(os.path.join(self.folder, *parts))

    def write_file(self, text, *parts):
        path = os.path.join(self.folder, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def system_java(self, script):
        """A Java 25 that the user's JAVA_HOME names, in a folder of the user's."""
        home = os.path.join(self.user.home, "jdk-%s" % self._testMethodName)
        shutil.rmtree(home, True)
        jre_tree(home, java_script=script, javaw=True)
        self.user.own(home)
        return home

    def double_click(self, extra_env=None):
        # Nothing the launcher could write may change below the folder.
        self.user.seal(self.folder)
        self.before = sorted(os.listdir(self.folder))
        self.launcher = self.user.start(self.exe, cwd=self.folder, extra_env=extra_env)

    def exit_code(self, timeout=90):
        code = self.launcher.wait(timeout=timeout)
        self.launcher.errors.show(code)
        self.assertEqual(sorted(os.listdir(self.folder)), self.before)
        return code

    def per_user_log(self):
        with open(os.path.join(self.per_user, "logs", "mavrotest_launcher.log"), "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def expect_log_moved(self, failed=("logs",)):
        """The log is the user's own, and its first line says why: the folder
        or the file that could not be made."""
        log = self.per_user_log()
        first = re.match(FIRST_LINE, log)
        self.assertIsNotNone(first, log)
        self.assertEqual(first.group(1), "Can't write the log %s: %s This log is kept here "
                         "instead." % (self.win(*failed), DENIED))
        return log

    def read_box(self, shot):
        code, output = self.user.run(os.path.join(TOOLS, "window_reader.exe"), "box",
                                     str(START_MS), TITLE, cwd=self.user.home,
                                     timeout=START_MS / 1000 + 60)
        lines = [line for line in output.replace("\r", "").split("\n") if line]
        self.assertEqual(code, 0, lines)
        screenshot(shot)
        seen = fields(lines)
        self.assertEqual((seen["buttons"], seen["icon"]), ("OK", "error"))
        return unescaped(seen["text"])

    def press_ok(self):
        code, output = self.user.run(os.path.join(TOOLS, "window_reader.exe"), "press", TITLE,
                                     cwd=self.user.home)
        self.assertEqual(code, 0, output)

    def test_java_found_runs_and_its_output_is_in_the_users_log(self):
        home = self.system_java("out MavroTest is up\nsleep 1000\n")
        self.double_click({"JAVA_HOME": windows_path(home)})
        self.assertEqual(self.exit_code(), 0)
        log = self.expect_log_moved()
        self.assertIn("MavroTest is up", log)
        self.assertEqual(log.count("[launcher]"), 1, log)

        # The administrator's own start left a log that this user cannot write.
        os.remove(os.path.join(self.per_user, "logs", "mavrotest_launcher.log"))
        if not self.user.as_root:
            os.chmod(self.folder, 0o755)
        self.write_file("the administrator's start\n", "logs", "mavrotest_launcher.log")
        self.user.seal(os.path.join(self.folder, "logs", "mavrotest_launcher.log"))
        self.user.seal(os.path.join(self.folder, "logs"))
        self.double_click({"JAVA_HOME": windows_path(home)})
        self.assertEqual(self.exit_code(), 0)
        self.assertIn("MavroTest is up", self.expect_log_moved(("logs", "mavrotest_launcher.log")))
        with open(os.path.join(self.folder, "logs", "mavrotest_launcher.log")) as f:
            self.assertEqual(f.read(), "the administrator's start\n")
        with open(os.path.join(home, "bin", "java_double.argv"), encoding="utf-8") as f:
            argv = f.read()
        # Java runs in the program folder all the same.
        self.assertRegex(argv, r"\ncwd %s\\?\n" % re.escape(self.win()))
        self.assertNotIn("mavrotest.own_java_folder", argv)

    def test_java_that_ends_at_once_is_reported(self):
        home = self.system_java("err Error: Unable to access jarfile\nexit 1\n")
        self.double_click({"JAVA_HOME": windows_path(home)})
        text = self.read_box("box_java_ended_at_once")
        log_path = self.per_user_win + "\\logs\\mavrotest_launcher.log"
        found = re.fullmatch(r"MavroTest stopped right after it started: Java ended with exit "
                             r"code 1\.\n\n(.+)\n\nWhat Java wrote is in (.+)\.", text)
        self.assertIsNotNone(found, text)
        self.assertTrue(found.group(1).startswith('"%s\\bin\\javaw.exe" '
                                                  % windows_path(home)), found.group(1))
        self.assertEqual(found.group(2), log_path)
        self.press_ok()
        self.assertEqual(self.exit_code(), 1)
        log = self.expect_log_moved()
        self.assertIn("Error: Unable to access jarfile", log)
        self.assertRegex(log, r"\[launcher\] Java ended with exit code 1 after \d+ s\r\n")

    def test_own_java_goes_to_the_users_folder_and_is_found_there(self):
        shutil.copyfile(os.path.join(TOOLS, "gui_launcher_testkey.exe"), self.exe)
        signer = Signer()
        self.addCleanup(signer.cleanup)
        double = AdoptiumDouble().start()
        self.addCleanup(double.stop)
        archive = os.path.join(self.user.root, "jre.zip")
        data = make_zip(archive, javaw=True, java_script="out own Java runs\n")
        double.add_file("jre.zip", data=data)
        double.add_file("jre.zip.sig", data=signer.sign(archive))
        double.set_package("jre.zip", release_name=RELEASE)
        self.write_file("jar=MavroLauncher.jar\n", "gui_launcher.conf")
        self.write_file("PK launcher jar", "MavroLauncher.jar")
        self.write_file("api=%s\n" % double.api_base, "backup", "updates", "java_policy")
        self.double_click()
        self.assertEqual(self.exit_code(), 0, self.per_user_log())

        java = os.path.join(self.per_user, "Java")
        log = self.expect_log_moved()
        self.assertIn("[launcher] This user can't write in %s: %s The own Java, its updates and "
                      "Java.lock are in %s instead.\r\n" % (self.win(), DENIED, self.per_user_win),
                      log)
        self.assertIn("[launcher] MavroMFT's own Java: Temurin %s is in %s\\Java\r\n"
                      % (RELEASE, self.per_user_win), log)
        self.assertIn("own Java runs", log)
        self.assertNotIn("Can't lock", log)
        self.assertTrue(os.path.isfile(os.path.join(self.per_user, "Java.lock")))
        self.assertTrue(any(r["path"].endswith("/files/jre.zip") for r in double.requests))
        with open(os.path.join(java, "bin", "java_double.argv"), encoding="utf-8") as f:
            runs = f.read().split("<<< run ")
        ordinary = [run for run in runs if "arg -version" not in run and run.strip()]
        self.assertEqual(len(ordinary), 1, runs)
        self.assertIn("\narg -Dmavrotest.own_java_folder=%s\n" % self.per_user_win,
                      ordinary[0])
        self.assertRegex(ordinary[0], r"\ncwd %s\\?\n" % re.escape(self.win()))

        # The next start finds that Java and asks Adoptium nothing.
        asked = len(double.requests)
        self.launcher = self.user.start(self.exe, cwd=self.folder)
        self.assertEqual(self.exit_code(), 0, self.per_user_log())
        self.assertEqual(len(double.requests), asked)
        with open(os.path.join(java, "bin", "java_double.runs")) as f:
            self.assertEqual(f.read().strip(), "2")

        # A Java that the administrator puts next to the program comes first.
        if not self.user.as_root:
            os.chmod(self.folder, 0o755)
        app_java = os.path.join(self.folder, "Java")
        jre_tree(app_java, java_script="out the administrator's Java runs\n", javaw=True)
        os.chmod(os.path.join(app_java, "bin"), 0o777)  # for the double's records alone
        self.double_click()
        self.assertEqual(self.exit_code(), 0, self.per_user_log())
        self.assertIn("the administrator's Java runs", self.per_user_log())
        with open(os.path.join(java, "bin", "java_double.runs")) as f:
            self.assertEqual(f.read().strip(), "2")
        self.assertEqual(len(double.requests), asked)

    def test_console_run_swaps_the_java_staged_in_the_users_folder(self):
        # What the application staged where the property told it to, the
        # next start that swaps (here the console run) puts in place there.
        for name, marker in (("Java", "release=jdk-21+35\n"),
                             ("Java.new", "release=jdk-25+36\nready=1\n")):
            home = os.path.join(self.per_user, name)
            jre_tree(home, java_script="exit 0\n")
            with open(os.path.join(home, "mavroftp-java.txt"), "w") as f:
                f.write(marker)
        self.user.own(self.per_user)
        self.write_file("jar=MavroLauncher.jar\nstop_timeout_secs=5\n", "gui_launcher.conf")
        self.write_file("PK launcher jar", "MavroLauncher.jar")
        self.user.seal(self.folder)
        before = sorted(os.listdir(self.folder))
        code, output = self.user.run(self.exe, "console", cwd=self.folder)
        self.assertEqual(code, 0, output)
        self.assertIn("MavroMFT's own Java: Temurin jdk-25+36 is put in place (before it: "
                      "jdk-21+35)", output)
        with open(os.path.join(self.per_user, "Java", "mavroftp-java.txt")) as f:
            self.assertIn("release=jdk-25+36\n", f.read())
        self.assertFalse(os.path.exists(os.path.join(self.per_user, "Java.new")))
        with open(os.path.join(self.per_user, "Java", "bin", "java_double.argv")) as f:
            self.assertIn("\narg -Dmavrotest.own_java_folder=%s\n" % self.per_user_win, f.read())
        self.assertEqual(sorted(os.listdir(self.folder)), before)

    def expect_no_java_box(self, failure_pattern, advice, log_named, shot):
        text = self.read_box(shot)
        found = re.fullmatch(
            re.escape("MavroTest could not start: this computer has no Java 21 or later, and "
                      "one could not be downloaded.\n\n") + "(.*)" +
            re.escape("\n\nInstall Java 25 or later%s.%s" % (advice, log_named)), text, re.S)
        self.assertIsNotNone(found, text)
        self.assertRegex(found.group(1), failure_pattern)
        self.assertNotIn("Java folder next to this program", text)
        self.assertNotIn("Can't lock", text)
        self.press_ok()
        self.assertEqual(self.exit_code(), 1)
        return found.group(1)

    def test_failed_download_names_the_users_folder_and_log(self):
        api = "http://127.0.0.1:%d/v3/" % closed_port()
        self.write_file("jar=MavroLauncher.jar\n", "gui_launcher.conf")
        self.write_file("api=%s\n" % api, "backup", "updates", "java_policy")
        self.double_click()
        failure = self.expect_no_java_box(
            "Adoptium could not be asked for Temurin's newest release .+",
            ", or put one in %s\\Java" % self.per_user_win,
            " Details are in %s\\logs\\mavrotest_launcher.log." % self.per_user_win,
            "box_unwritable_no_download")
        self.assertIn("[launcher] %s\r\n" % failure, self.expect_log_moved())

    def test_user_folder_not_writable_either(self):
        # %LOCALAPPDATA% itself refuses the user: no log and no Java anywhere.
        os.chmod(self.user.local_app_data(), 0o555)
        self.addCleanup(os.chmod, self.user.local_app_data(), 0o755)
        self.write_file("jar=MavroLauncher.jar\n", "gui_launcher.conf")
        self.double_click()
        self.expect_no_java_box(
            re.escape("MavroTest needs to write in %s or in %s to download Java, and this user "
                      "can write in neither: %s" % (self.win(), self.per_user_win, DENIED)),
            "", "", "box_unwritable_nowhere")
        self.assertFalse(os.path.exists(self.per_user))


if __name__ == "__main__":
    unittest.main()
