"""set-user against Wine's service control manager: the account given to the
service, the "Log on as a service" right, and the password file's fate."""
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
        for typed in ("NT AUTHORITY\\NetworkService", "bob@corp.example"):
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
        # Not installed: the file is still gone, and the code is 1, not 3.
        path = self.password_file()
        result = self.launch("set-user", "alice", "password.txt")
        self.assertEqual((1, ["%s is not installed." % SERVICE]), (result.code, result.lines))
        self.assertFalse(os.path.exists(path))

        # A path that cannot be opened may be the password itself, typed in
        # the wrong place: a bare word is never shown, of a path only its name.
        cases = [
            ("missing.txt", "Can't read the password file (a name of 11 characters, not shown in "
             "case it is the password): "),
            ("no folder\\missing.txt", "Can't read the password file ...\\missing.txt: "),
        ]
        for given, start in cases:
            with self.subTest(given):
                result = self.launch("set-user", "alice", given)
                self.assertEqual(1, result.code)
                self.assertEqual(1, len(result.lines))
                self.assertTrue(result.lines[0].startswith(start), result)
                self.assertNotIn(given, result.output)

    def test_a_password_file_reached_through_a_link_is_refused_and_kept(self):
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


if __name__ == "__main__":
    unittest.main()
