"""set-user against Wine's service control manager: the account given to the
service (read back with QueryServiceConfigW), the "Log on as a service"
right, the accounts that take no password, and the password file's fate."""
import os
import stat
import subprocess
import unittest

from java_bed import scm_tool
from wine_run import LauncherCase

SERVICE = "MvtAccount"
PASSWORD = "Pa55 w0rd  "


def wine_user():
    out = subprocess.run(["wine", "cmd", "/c", "echo", "%USERNAME%"], capture_output=True,
                         stdin=subprocess.DEVNULL, text=True, check=True)
    return out.stdout.strip()


class SetUser(LauncherCase):

    def setUp(self):
        super().setUp()
        self.write_settings("service_name=%s\n" % SERVICE)
        self.addCleanup(self.launch, "uninstall")

    def password_file(self, content=PASSWORD + "\r\n"):
        path = os.path.join(self.folder, "password.txt")
        with open(path, "wb") as f:
            f.write(content.encode("utf-8"))
        return path

    def account(self):
        config = scm_tool("config", SERVICE).output
        return config.split("\r\n")[0].partition("=")[2]

    def assert_password_nowhere(self):
        for name in os.listdir(self.folder):
            path = os.path.join(self.folder, name)
            if os.path.isfile(path) and not name.endswith(".exe"):
                with open(path, "rb") as f:
                    self.assertNotIn(PASSWORD.strip().encode(), f.read(), name)

    def test_account_is_set_the_file_goes_and_install_keeps_the_account(self):
        self.assertEqual(0, self.launch("install").code)
        path = self.password_file()
        result = self.launch("set-user", "alice", "password.txt", "--result-file", "result.txt")
        self.assertEqual(0, result.code, result)
        self.assertEqual("%s now runs as .\\alice." % SERVICE, result.lines[0])
        # Wine knows no alice: the account is set all the same, the right is not.
        self.assertTrue(result.lines[1].startswith(
            "Can't look up .\\alice to grant it \"Log on as a service\": "), result)
        self.assertEqual(2, len(result.lines))
        self.assertFalse(os.path.exists(path))
        self.assertNotIn(PASSWORD.strip(), result.output)
        self.assert_password_nowhere()
        self.assertEqual(".\\alice", self.account())

        result = self.launch("install")
        self.assertEqual(0, result.code, result)
        self.assertIn("was already installed; updated it", result.output)
        self.assertEqual(".\\alice", self.account())

    def test_known_account_is_granted_the_right(self):
        self.assertEqual(0, self.launch("install").code)
        user = wine_user()
        self.password_file()
        result = self.launch("set-user", user, "password.txt")
        self.assertEqual((0, ["%s now runs as .\\%s." % (SERVICE, user),
                              "Granted .\\%s \"Log on as a service\"." % user]),
                         (result.code, result.lines))
        self.assertEqual(".\\" + user, self.account())
        for typed in ("CORP\\bob", "bob@corp.example"):
            with self.subTest(account=typed):
                self.password_file()
                result = self.launch("set-user", typed, "password.txt")
                self.assertEqual(0, result.code, result)
                self.assertEqual("%s now runs as %s." % (SERVICE, typed), result.lines[0])
                self.assertEqual(typed, self.account())
                self.assertFalse(os.path.exists(os.path.join(self.folder, "password.txt")))
        self.assert_password_nowhere()

    def test_a_read_only_password_file_is_deleted_too(self):
        self.assertEqual(0, self.launch("install").code)
        path = self.password_file()
        # Wine reads a file without write permission as read-only.
        os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        attributes = subprocess.run(["wine", "cmd", "/c", "attrib", self.win("password.txt")],
                                    capture_output=True, stdin=subprocess.DEVNULL, text=True)
        self.assertIn("R", attributes.stdout.split("Z:")[0], attributes.stdout)
        result = self.launch("set-user", "alice", "password.txt")
        self.assertEqual(0, result.code, result)
        self.assertEqual("%s now runs as .\\alice." % SERVICE, result.lines[0])
        self.assertFalse(os.path.exists(path))

    def test_failures(self):
        # Not installed: the service is checked first, so the file stays; the
        # code is 1, not 3.
        path = self.password_file()
        result = self.launch("set-user", "alice", "password.txt")
        self.assertEqual((1, ["%s is not installed." % SERVICE]), (result.code, result.lines))
        with open(path, "rb") as f:
            self.assertEqual((PASSWORD + "\r\n").encode(), f.read())

        # A path that cannot be opened may be the password itself, typed in
        # the wrong place: a bare word is never shown, of a path only its name.
        cases = [
            ("missing.txt", "Can't read the password file (a name of 11 characters, not shown in "
             "case it is the password): "),
            ("no folder\\missing.txt", "Can't read the password file ...\\missing.txt: "),
        ]
        self.assertEqual(0, self.launch("install").code)
        for given, start in cases:
            with self.subTest(given):
                result = self.launch("set-user", "alice", given)
                self.assertEqual(1, result.code)
                self.assertEqual(1, len(result.lines))
                self.assertTrue(result.lines[0].startswith(start), result)
                self.assertNotIn(given, result.output)

    def test_a_password_file_reached_through_a_link_is_refused_and_kept(self):
        self.assertEqual(0, self.launch("install").code)
        _, target, cases = self.links_to("password.txt")
        for name, given, make, reason in cases:
            with self.subTest(name):
                with open(target, "wb") as f:
                    f.write(PASSWORD.encode("utf-8"))
                if make:
                    make(os.path.join(self.folder, given))
                result = self.launch("set-user", "alice", given)
                self.assertEqual((1, ["Can't use the password file %s: %s" % (given, reason)]),
                                 (result.code, result.lines))
                with open(target, "rb") as f:
                    self.assertEqual(PASSWORD.encode("utf-8"), f.read())

    def test_a_file_that_cannot_be_a_password_file_is_refused_and_kept(self):
        self.assertEqual(0, self.launch("install").code)
        settings = self.settings_path()
        with open(settings, "rb") as f:
            settings_bytes = f.read()
        binary = bytes((i * 7) & 0xFF for i in range(3 << 20))
        cases = [
            # The launcher's own settings file, one line long or not.
            ("settings file", "service_launcher.conf", None,
             "it is the launcher's settings file"),
            ("notes", "notes.txt", b"first line\r\nsecond line\r\n", "it holds more than one line"),
            ("3 MB binary", "image.bin", binary,
             "it is larger than 1024 bytes, longer than any password"),
        ]
        for name, given, content, reason in cases:
            with self.subTest(name):
                path = os.path.join(self.folder, given)
                if content is not None:
                    with open(path, "wb") as f:
                        f.write(content)
                else:
                    content = settings_bytes
                result = self.launch("set-user", "alice", given)
                self.assertEqual((1, ["Can't use the password file %s: %s" % (given, reason)]),
                                 (result.code, result.lines))
                with open(path, "rb") as f:
                    self.assertEqual(content, f.read())
                self.assertEqual("LocalSystem", self.account())

    def test_accounts_without_a_password_take_no_file(self):
        # Their rights go to a working folder of its own, with the log in it.
        data = os.path.join(self.root, "data")
        os.makedirs(data)
        self.write_settings("service_name=%s\nworking_dir=..\\data\nlog_file=..\\data\\wrapper.log\n"
                            % SERVICE)
        self.assertEqual(0, self.launch("install").code)
        working = self.win("..", "data")
        granted = ("Granted %s the right to change the files in " + working +
                   " (its own Java and the updates, Java.lock, the log).")
        look_up = "Can't look up CORP\\mft-gmsa$ to "
        cases = [
            ("NT SERVICE\\" + SERVICE, [granted % ("NT SERVICE\\" + SERVICE)]),
            ("NT AUTHORITY\\LocalService", [granted % "NT AUTHORITY\\LocalService"]),
            ("NT AUTHORITY\\NetworkService", [granted % "NT AUTHORITY\\NetworkService"]),
            # A managed account needs the logon right too; Wine knows no domain,
            # so both are named, with what to grant by hand.
            ("CORP\\mft-gmsa$", [look_up + "grant it \"Log on as a service\": ",
                                  look_up + "let it change the files in %s: " % working]),
        ]
        for typed, starts in cases:
            with self.subTest(typed):
                # Followed by another command: the command is no password file.
                result = self.launch("set-user", typed, "status")
                self.assertEqual(0, result.code, result)
                self.assertEqual(3 + len(starts), len(result.lines), result)
                self.assertEqual("%s now runs as %s." % (SERVICE, typed), result.lines[0])
                for line, start in zip(result.lines[1:], starts):
                    self.assertTrue(line.startswith(start), result)
                self.assertEqual(["%s is stopped." % SERVICE,
                                  "%s starts auto and depends on no other service." % SERVICE],
                                 result.lines[-2:])
                self.assertEqual(typed, self.account())
        self.assertTrue(result.lines[2].endswith(
            'Grant it yourself: icacls "%s" /grant "CORP\\mft-gmsa$:(OI)(CI)M"' % working), result)

        # Alone, too; and install keeps the account.
        result = self.launch("set-user", "nt authority\\localservice")
        self.assertEqual(0, result.code, result)
        self.assertEqual("nt authority\\localservice", self.account())
        self.assertEqual(0, self.launch("install").code)
        self.assertEqual("nt authority\\localservice", self.account())

        # The programs' folder is never given to the account; nor is the log
        # outside the working folder, which is named.
        for settings, lines in [
            ("", ["NT SERVICE\\%s gets no rights in %s: the programs lie there, and whoever may "
                  "write there can change what administrators run. Set working_dir to a folder "
                  "of its own and run set-user again." % (SERVICE, self.win())]),
            ("working_dir=..\\data\n",
             [granted % ("NT SERVICE\\" + SERVICE),
              "NT SERVICE\\%s may not be able to write the log %s: set log_file to a file in %s."
              % (SERVICE, self.win("wrapper.log"), working)]),
        ]:
            with self.subTest(settings=settings):
                self.write_settings("service_name=%s\n%s" % (SERVICE, settings))
                result = self.launch("set-user", "NT SERVICE\\" + SERVICE)
                self.assertEqual(
                    (0, ["%s now runs as NT SERVICE\\%s." % (SERVICE, SERVICE)] + lines),
                    (result.code, result.lines))

    def test_accounts_without_a_password_refuse_a_file(self):
        self.assertEqual(0, self.launch("install").code)
        path = self.password_file()
        for typed in ("NT SERVICE\\" + SERVICE, "NT AUTHORITY\\NetworkService", "CORP\\svc$"):
            with self.subTest(typed):
                result = self.launch("set-user", typed, "password.txt")
                self.assertEqual((1, ["%s has no password to give: set-user takes no password "
                                      "file for it. The file is left as it is." % typed]),
                                 (result.code, result.lines))
                self.assertTrue(os.path.exists(path))
        result = self.launch("set-user", "NT SERVICE\\Other")
        self.assertEqual((1, ["NT SERVICE\\Other is the virtual account of another service; %s "
                              "can run as NT SERVICE\\%s." % (SERVICE, SERVICE)]),
                         (result.code, result.lines))
        self.assertEqual("LocalSystem", self.account())

        # An ordinary account without its file is no command at all.
        result = self.launch("set-user", "alice")
        self.assertEqual(1, result.code)
        self.assertEqual("Unknown command: set-user", result.lines[0])


if __name__ == "__main__":
    unittest.main()
