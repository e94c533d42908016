"""The program entry of both launchers, run for real under Wine: usage text,
version and help, the settings checks, unknown words and --result-file."""
import os
import subprocess
import time
import unittest

from java_bed import JavaCase
from wine_run import THROUGH_LINK, LauncherCase, start

SERVER_HEADER = "MavroMFT launcher 1.0. Settings: %s"
APPLICATION_HEADER = "MavroTest launcher 1.0. Settings: %s"


def usage(header, settings_path, service, log_path):
    return [
        header % settings_path,
        "",
        "  install          register the %s service (updates it if it exists)" % service,
        "  uninstall        stop and remove it",
        "  start | stop | restart | status",
        "  set-user <DOMAIN\\user> <password file>   run it as that account (the file is deleted "
        "after reading)",
        "  set-user NT SERVICE\\<service> | NT AUTHORITY\\LocalService | "
        "NT AUTHORITY\\NetworkService | DOMAIN\\<gMSA>$   the same, without a password file",
        "  console          run Java in this window, logging to the screen and %s; Ctrl+C stops it"
        % log_path,
        "",
        'Several commands can be given at once, e.g. "install start". Exit code 0 = OK, 1 = error, '
        "2 = UAC declined, 3 = not installed.",
    ]


class ServerEntry(LauncherCase):
    # A non-ASCII folder shows that paths travel as UTF-8 to redirected output.
    folder_name = "app \u00fc"

    def usage(self, service="Mft", log_path=None):
        return usage(SERVER_HEADER, self.win("service_launcher.conf"), service,
                     log_path or self.win("wrapper.log"))

    def test_usage_text_names_settings_service_and_log(self):
        self.write_settings("service_name=Mft\nworking_dir=data\nlog_file=logs/l.log\n")
        result = self.launch("help")
        self.assertEqual(0, result.code)
        self.assertEqual(self.usage(log_path=self.win("data", "logs", "l.log")), result.lines)

    def test_help_and_version_need_no_settings_file(self):
        result = self.launch("help")
        self.assertEqual((0, self.usage(service="configured")), (result.code, result.lines))
        result = self.launch("version")
        self.assertEqual((0, "1.0\r\n"), (result.code, result.output))

    def test_words_are_compared_ignoring_case(self):
        for word in ("VERSION", "Version", "vErSiOn"):
            result = self.launch(word)
            self.assertEqual((0, ["1.0"]), (result.code, result.lines), word)
        result = self.launch("HELP")
        self.assertEqual((0, self.usage(service="configured")), (result.code, result.lines))
        # A service command too: the same answer whatever the case, never "Unknown command".
        self.write_settings("service_name=NoSuchService\n")
        answers = {(r.code, tuple(r.lines)) for r in map(self.launch, ("status", "STATUS", "Status"))}
        self.assertEqual({(3, ("NoSuchService is not installed.",))}, answers)

    def test_service_words_ignore_case_with_a_real_service(self):
        name = "MvtEntryWordCase"  # of this test alone: the tests share one Wine prefix
        self.write_settings("service_name=%s\n" % name)
        self.addCleanup(self.launch, "uninstall")
        binary = '"%s"' % self.win("service_launcher.exe")
        result = self.launch("Install", "sTaTuS", "INSTALL")
        self.assertEqual((0, ["%s installed: %s" % (name, binary), "%s is stopped." % name,
                              "%s starts auto and depends on no other service." % name,
                              "%s was already installed; updated it: %s" % (name, binary)]),
                         (result.code, result.lines))
        result = self.launch("UNINSTALL", "Uninstall")
        self.assertEqual((0, ["%s removed." % name, "%s is not installed." % name]),
                         (result.code, result.lines))

    def test_a_failed_command_stops_the_later_ones(self):
        # The service manager refuses a name with a slash, so install fails
        # and start (which would say "not installed", code 3) never runs.
        self.write_settings("service_name=Mvt/Entry\n")
        result = self.launch("install", "start")
        self.assertEqual(1, result.code)
        self.assertEqual(1, len(result.lines), result)
        self.assertTrue(result.lines[0].startswith("Can't install Mvt/Entry: "), result)

    def test_several_commands_run_in_order(self):
        result = self.launch("version", "help", "version")
        self.assertEqual(0, result.code)
        self.assertEqual(["1.0"] + self.usage(service="configured") + ["1.0"], result.lines)

    def test_settings_checks_come_before_any_command(self):
        missing = "Missing %s." % self.win("service_launcher.conf")
        nameless = "%s has no service_name." % self.win("service_launcher.conf")
        cases = [
            (None, ("bogus",), [missing]),
            (None, ("version", "bogus"), [missing]),
            (None, ("set-user",), [missing]),
            ("display_name=x\n", ("bogus",), [nameless]),
            ("service_name=\n", ("version", "install"), [nameless]),
        ]
        for settings, words, lines in cases:
            with self.subTest(settings=settings, words=words):
                if settings is None:
                    if os.path.exists(self.settings_path()):
                        os.remove(self.settings_path())
                else:
                    self.write_settings(settings)
                result = self.launch(*words)
                self.assertEqual((1, lines), (result.code, result.lines))

    def test_unknown_words_print_usage_and_stop_the_loop(self):
        self.write_settings("service_name=Mft\n")
        cases = [
            (("bogus",), ["Unknown command: bogus"]),
            (("version", "two words", "version"), ["1.0", "Unknown command: two words"]),
            (("set-user",), ["Unknown command: set-user"]),
            (("set-user", "DOMAIN\\user"), ["Unknown command: set-user"]),
            (("--result-file", "r.txt", "version"), ["Unknown command: --result-file"]),
        ]
        for words, first_lines in cases:
            with self.subTest(words=words):
                result = self.launch(*words)
                self.assertEqual(1, result.code)
                self.assertEqual(first_lines + self.usage(), result.lines)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "r.txt")))

    def test_result_file_receives_every_line(self):
        self.write_settings("service_name=Mft\n")
        result = self.launch("version", "bogus", "--result-file", "out.txt")
        self.assertEqual(1, result.code)
        with open(os.path.join(self.folder, "out.txt"), "rb") as f:
            self.assertEqual(result.output.encode("utf-8"), f.read())
        self.assertEqual(["1.0", "Unknown command: bogus"] + self.usage(), result.lines)

    def test_result_file_is_replaced_and_may_be_uncreatable(self):
        with open(os.path.join(self.folder, "out.txt"), "wb") as f:
            f.write(b"old content that is longer than the new one\r\n")
        self.assertEqual(0, self.launch("version", "--RESULT-FILE", "out.txt").code)
        with open(os.path.join(self.folder, "out.txt"), "rb") as f:
            self.assertEqual(b"1.0\r\n", f.read())
        result = self.launch("version", "--result-file", "no such folder\\out.txt")
        self.assertEqual((0, ["1.0"]), (result.code, result.lines))

    def test_result_file_reached_through_a_link_is_refused_and_left_alone(self):
        # Under Wine a Unix link is followed when opened; it shows as a handle
        # whose final path is another file. A hard link shows as a second name.
        real, target, cases = self.links_to("target.txt")
        # The new file is made through the link, found out, and removed again.
        cases.append(("new file in a linked folder", "linked\\new.txt", None, THROUGH_LINK))
        for name, given, make, reason in cases:
            with self.subTest(name):
                with open(target, "wb") as f:
                    f.write(b"someone else's file\r\n")
                if make:
                    make(os.path.join(self.folder, given))
                result = self.launch("version", "--result-file", given)
                self.assertEqual((1, ["Can't use %s as the result file: %s" % (given, reason)]),
                                 (result.code, result.lines))
                with open(target, "rb") as f:
                    self.assertEqual(b"someone else's file\r\n", f.read())
                self.assertEqual(["target.txt"], os.listdir(real))

        # A link to no file: nothing is made where it points, and as with any
        # result file that cannot be made, the commands still run.
        missing = os.path.join(real, "missing.txt")
        os.symlink(missing, os.path.join(self.folder, "dangling.txt"))
        result = self.launch("version", "--result-file", "dangling.txt")
        self.assertEqual((0, ["1.0"]), (result.code, result.lines))
        self.assertFalse(os.path.exists(missing))

    def test_no_argument_means_the_dispatcher_then_usage(self):
        # A user-started program: the service dispatcher refuses, usage follows.
        self.write_settings("service_name=Mft\n")
        result = self.launch()
        self.assertEqual((1, self.usage()), (result.code, result.lines))
        result = self.launch("--result-file", "out.txt")
        self.assertEqual((1, self.usage()), (result.code, result.lines))
        with open(os.path.join(self.folder, "out.txt"), "rb") as f:
            self.assertEqual(result.output.encode("utf-8"), f.read())


class ConsoleIsTheLastCommand(JavaCase):
    settings_lines = "service_name=Mft\n"

    def test_words_after_console_are_never_run(self):
        self.java_does("exit 0\n")
        for words in (("console", "version"), ("Console", "bogus"), ("console", "console")):
            with self.subTest(words=words):
                runs = self.java_runs()
                result = self.launch(*words)
                self.assertEqual(0, result.code, result)
                self.assertEqual(runs + 1, self.java_runs())
                self.assertNotIn("1.0", result.lines)
                self.assertFalse([line for line in result.lines if "Unknown command" in line])


def windows_rename_and_delete(path):
    """What another Windows process of the user can do to a file: ren, then del."""
    for command in (["ren", path, "moved.txt"], ["del", path]):
        subprocess.run(["wine", "cmd", "/c"] + command, stdin=subprocess.DEVNULL,
                       capture_output=True)


class ResultFileIsHeld(JavaCase):
    def test_no_other_process_renames_or_deletes_it_while_the_program_runs(self):
        self.java_does("sleep 4000\nexit 0\n")
        result_file = os.path.join(self.folder, "result.txt")
        process = start(self.exe, "console", "--result-file", "result.txt", cwd=self.folder,
                        stdout=subprocess.DEVNULL)
        self.addCleanup(process.errors.show, None)
        try:
            deadline = time.monotonic() + 30
            while self.java_runs() == 0 and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(1, self.java_runs())
            windows_rename_and_delete(self.win("result.txt"))
            self.assertTrue(os.path.exists(result_file))
            self.assertFalse(os.path.exists(os.path.join(self.folder, "moved.txt")))
        finally:
            self.assertEqual(0, process.wait(timeout=60))


class ApplicationEntry(LauncherCase):
    program = "gui_launcher.exe"

    def usage(self, service):
        return usage(APPLICATION_HEADER, self.win("gui_launcher.conf"), service,
                     self.win("wrapper.log"))

    # A GUI program has no standard output on Windows: read the result file.
    def result_lines(self, *words):
        result = self.launch(*words, "--result-file", "out.txt")
        with open(os.path.join(self.folder, "out.txt"), "rb") as f:
            text = f.read().decode("utf-8")
        lines = text.split("\r\n")
        self.assertEqual("", lines.pop())
        return result.code, lines

    def test_commands_of_the_console_build(self):
        self.assertEqual((0, ["1.0"]), self.result_lines("version"))
        self.assertEqual((0, self.usage("configured")), self.result_lines("help"))
        self.assertEqual((1, ["Missing %s." % self.win("gui_launcher.conf")]),
                         self.result_lines("bogus"))
        self.write_settings("service_name=Test\n")
        self.assertEqual((1, ["Unknown command: bogus"] + self.usage("Test")),
                         self.result_lines("bogus"))


if __name__ == "__main__":
    unittest.main()
