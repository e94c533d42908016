"""The elevated relaunch through its real mechanism: ShellExecuteExW "runas"
starts the program again with --result-file, and the caller relays the lines
and the exit code. Wine's tokens are always elevated, so the relaunch_probe
tool calls relaunch_elevated directly, as a non-elevated launcher would, and
the unelevated test build, whose token says no, relaunches itself. Every test
that relaunches lives here: they all look at the one temp folder."""
import glob
import os
import shutil
import subprocess
import time
import unittest

from test_entry import windows_rename_and_delete
from wine_run import TOOLS, LauncherCase, run, start, unix_path, wine_temp_folder


class Relaunch(LauncherCase):
    def setUp(self):
        super().setUp()
        self.probe = os.path.join(TOOLS, "relaunch_probe.exe")
        self.temp = wine_temp_folder()
        self.temp_files_before = self.temp_files()

    def temp_files(self):
        return sorted(glob.glob(os.path.join(self.temp, "mvt*.tmp")))

    def copy_tool(self, name):
        shutil.copyfile(os.path.join(TOOLS, name), os.path.join(self.folder, name))

    def relaunch(self, program, *arguments):
        return run(self.probe, self.win(program), *arguments, cwd=self.folder)

    def test_lines_and_exit_code_of_the_launcher_come_back(self):
        self.write_settings("service_name=Mft\n")
        result = self.relaunch("service_launcher.exe", "version")
        self.assertEqual((0, ["1.0"]), (result.code, result.lines))

        # Arguments with blanks, quotes and backslashes arrive unchanged.
        result = self.relaunch("service_launcher.exe", "version", 'tricky "word" \\', "version")
        self.assertEqual(1, result.code)
        self.assertEqual(["1.0", 'Unknown command: tricky "word" \\'], result.lines[:2])
        self.assertEqual("MavroMFT launcher 1.0. Settings: %s" % self.win("service_launcher.conf"),
                         result.lines[2])
        self.assertEqual(self.temp_files_before, self.temp_files())

    def test_service_commands_run_elevated_and_their_lines_and_codes_come_back(self):
        name = "MvtRelaunchPair"  # of this test alone: the tests share one Wine prefix
        self.write_settings("service_name=%s\n" % name)
        self.addCleanup(self.launch, "uninstall")
        binary = '"%s"' % self.win("service_launcher.exe")
        starts = "%s starts auto and depends on no other service." % name
        cases = [
            (("status", "install"), 3, ["%s is not installed." % name]),
            (("install", "status"), 0, ["%s installed: %s" % (name, binary),
                                        "%s is stopped." % name, starts]),
            (("status", "uninstall"), 0, ["%s is stopped." % name, starts,
                                          "%s removed." % name]),
        ]
        for words, code, lines in cases:
            with self.subTest(words=words):
                result = self.relaunch("service_launcher.exe", *words)
                self.assertEqual((code, lines), (result.code, result.lines))
        self.assertEqual(self.temp_files_before, self.temp_files())

    def test_the_relaunched_run_sees_the_arguments_and_a_result_file(self):
        # The Java double records its arguments and exits with the code it is told.
        double = os.path.join(self.folder, "double.exe")
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"), double)
        with open(os.path.join(self.folder, "java_double.txt"), "w") as f:
            f.write("exit 42\n")
        result = self.relaunch("double.exe", "status", "a b", "")
        self.assertEqual(42, result.code)
        with open(os.path.join(self.folder, "java_double.argv"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        arguments = [line[4:] for line in lines if line.startswith("arg ")]
        self.assertEqual(["status", "a b", "", "--result-file"], arguments[:4])
        self.assertEqual(5, len(arguments))
        temp_file = unix_path(arguments[4])
        self.assertEqual(self.temp, os.path.dirname(temp_file))
        self.assertRegex(os.path.basename(temp_file), r"^mvt-relaunch-[0-9a-f]{32}\.tmp$")
        self.assertFalse(os.path.exists(temp_file))
        self.assertEqual(self.temp_files_before, self.temp_files())

    def test_the_callers_temp_file_is_held_while_the_elevated_copy_runs(self):
        double = os.path.join(self.folder, "double.exe")
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"), double)
        with open(os.path.join(self.folder, "java_double.txt"), "w") as f:
            f.write("sleep 4000\nexit 7\n")
        argv = os.path.join(self.folder, "java_double.argv")
        process = start(self.probe, self.win("double.exe"), "status", cwd=self.folder,
                        stdout=subprocess.DEVNULL)
        self.addCleanup(process.errors.show, None)
        try:
            # The double writes its arguments, ending with ">>>", then sleeps.
            lines = []
            deadline = time.monotonic() + 30
            while ">>>" not in lines and time.monotonic() < deadline:
                time.sleep(0.1)
                if os.path.exists(argv):
                    with open(argv, encoding="utf-8") as f:
                        lines = f.read().splitlines()
            arguments = [line[4:] for line in lines if line.startswith("arg ")]
            self.assertEqual(["status", "--result-file"], arguments[:2])
            temp_file = unix_path(arguments[-1])
            self.assertTrue(os.path.exists(temp_file))
            windows_rename_and_delete(arguments[-1])
            self.assertTrue(os.path.exists(temp_file))
            self.assertFalse(os.path.exists(os.path.join(self.temp, "moved.txt")))
        finally:
            self.assertEqual(7, process.wait(timeout=60))
        self.assertFalse(os.path.exists(temp_file))
        self.assertEqual(self.temp_files_before, self.temp_files())

    def test_a_caller_with_a_result_file_gets_the_lines_there_too(self):
        self.write_settings("service_name=Mft\n")
        caller_file = os.path.join(self.folder, "caller.txt")
        result = run(self.probe, "--result-file", self.win("caller.txt"),
                     self.win("service_launcher.exe"), "version", "bogus", cwd=self.folder)
        self.assertEqual(1, result.code)
        with open(caller_file, encoding="utf-8") as f:
            relayed = f.read().splitlines()
        self.assertEqual(["1.0", "Unknown command: bogus"], relayed[:2])
        self.assertEqual(result.lines, relayed)
        self.assertEqual(self.temp_files_before, self.temp_files())

    def test_a_relaunched_copy_that_is_still_not_elevated_never_relaunches(self):
        # The unelevated build's token is never elevated, as for a standard
        # user with UAC turned off; each run that asks leaves a line.
        self.copy_tool("service_launcher_unelevated.exe")
        self.write_settings("service_name=MvtUnelevated\n", "service_launcher_unelevated.exe")
        result = self.launch("stop", program="service_launcher_unelevated.exe")
        self.assertEqual((1, ["Administrator rights could not be obtained."]),
                         (result.code, result.lines), result)
        with open(os.path.join(self.folder, "elevation_questions.txt")) as f:
            self.assertEqual(2, len(f.read().splitlines()))  # the caller and one relaunched copy
        self.assertEqual(self.temp_files_before, self.temp_files())

    def test_a_relative_path_names_the_callers_file_in_the_elevated_copy(self):
        # The unelevated build says no to the first five questions in a folder
        # and yes from the sixth: with four asked already, the caller relaunches
        # and its copy runs elevated, in the program folder as "runas" starts it.
        program = "service_launcher_unelevated.exe"
        shutil.copyfile(os.path.join(TOOLS, program), os.path.join(self.folder, program))
        self.write_settings("service_name=MvtRelaunchUser\n")
        self.write_settings("service_name=MvtRelaunchUser\n", program)
        self.addCleanup(self.launch, "uninstall")
        self.assertEqual(0, self.launch("install").code)
        user = os.path.join(self.folder, "user")
        os.makedirs(user)
        theirs = os.path.join(user, "pw.txt")
        for decoy in (False, True):
            with self.subTest(file_in_the_program_folder=decoy):
                with open(os.path.join(self.folder, "elevation_questions.txt"), "w") as f:
                    f.write("asked\n" * 4)
                with open(theirs, "wb") as f:
                    f.write(b"Pa55 w0rd")
                other = os.path.join(self.folder, "pw.txt")
                if decoy:
                    with open(other, "wb") as f:
                        f.write(b"another file")
                result = run(os.path.join(self.folder, program), "set-user", "alice", "pw.txt",
                             cwd=user)
                self.assertEqual(0, result.code, result)
                self.assertEqual("MvtRelaunchUser now runs as .\\alice.", result.lines[0])
                self.assertFalse(os.path.exists(theirs))
                self.assertEqual(decoy, os.path.exists(other))
                with open(os.path.join(self.folder, "elevation_questions.txt")) as f:
                    self.assertEqual(6, len(f.read().splitlines()))
                self.assertEqual(self.temp_files_before, self.temp_files())

    def test_set_user_through_the_relaunch_judges_the_file_and_the_account_in_the_copy(self):
        program = "service_launcher_unelevated.exe"
        shutil.copyfile(os.path.join(TOOLS, program), os.path.join(self.folder, program))
        service = "MvtRelaunchAccount"
        self.write_settings("service_name=%s\n" % service)
        self.write_settings("service_name=%s\n" % service, program)
        self.addCleanup(self.launch, "uninstall")
        password = os.path.join(self.folder, "pw.txt")
        cases = [
            # A word after an account without a password is the next command,
            # not a file the relaunch makes absolute.
            (("set-user", "NT SERVICE\\" + service, "status"), 0,
             ["%s now runs as NT SERVICE\\%s." % (service, service)],
             "%s starts auto and depends on no other service." % service),
            # A file given for such an account is refused in the copy and stays.
            (("set-user", "NT AUTHORITY\\LocalService", "pw.txt"), 1,
             ["NT AUTHORITY\\LocalService has no password to give: set-user takes no password "
              "file for it. The file is left as it is."], None),
            # The settings file, named by the path the caller made absolute.
            (("set-user", "alice", "service_launcher_unelevated.conf"), 1,
             ["Can't use the password file %s: it is the launcher's settings file" %
              self.win("service_launcher_unelevated.conf")], None),
        ]
        self.assertEqual(0, self.launch("install").code)
        for words, code, first, last in cases:
            with self.subTest(words=words):
                with open(os.path.join(self.folder, "elevation_questions.txt"), "w") as f:
                    f.write("asked\n" * 4)
                with open(password, "wb") as f:
                    f.write(b"Pa55 w0rd")
                result = run(os.path.join(self.folder, program), *words, cwd=self.folder)
                self.assertEqual(code, result.code, result)
                self.assertEqual(first, result.lines[:len(first)], result)
                if last:
                    self.assertEqual(last, result.lines[-1], result)
                with open(password, "rb") as f:
                    self.assertEqual(b"Pa55 w0rd", f.read())
                with open(os.path.join(self.folder, "elevation_questions.txt")) as f:
                    self.assertEqual(6, len(f.read().splitlines()))
                self.assertEqual(self.temp_files_before, self.temp_files())

    def test_a_command_line_that_does_not_fit_is_not_run(self):
        double = os.path.join(self.folder, "double.exe")
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"), double)
        # Trailing backslashes are doubled in front of the closing quote: the
        # argument fits the caller's command line, twice its length does not.
        # Cut where the argument is, or where --result-file and its path are.
        for cut, backslashes in (("the argument", 16400), ("--result-file", 16353)):
            with self.subTest(cut):
                result = self.relaunch("double.exe", "status", "v" + "\\" * backslashes)
                self.assertEqual((1, ["Can't run as administrator: the command line would be "
                                      "longer than 32767 characters"]),
                                 (result.code, result.lines), result)
                self.assertFalse(os.path.exists(os.path.join(self.folder, "java_double.argv")))
                self.assertEqual(self.temp_files_before, self.temp_files())

    def test_program_that_cannot_be_started(self):
        result = self.relaunch("missing.exe", "version")
        self.assertEqual(1, result.code)
        self.assertEqual(1, len(result.lines), result)
        self.assertTrue(result.lines[0].startswith("Can't run as administrator: "), result)
        self.assertEqual(self.temp_files_before, self.temp_files())


if __name__ == "__main__":
    unittest.main()
