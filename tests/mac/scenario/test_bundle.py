"""Where the launcher runs from: bundle, arguments, translocation,
quarantine, the jar and the settings file."""
import os
import shutil
import unittest

import macbed
from macbed import App, probe_lines


class BundleScenarios(unittest.TestCase):
    def app(self, **kw):
        app = App(**kw)
        self.addCleanup(app.cleanup)
        macbed.link_home(app.path("Java"))
        return app

    def test_executable_through_a_symbolic_link(self):
        app = self.app()
        elsewhere = os.path.join(app.root, "elsewhere")
        os.makedirs(elsewhere)
        link = os.path.join(elsewhere, "MavroTest")
        os.symlink(app.launcher, link)
        r = app.run("x", program=link, env={"PROBE_EXIT": "5"})
        self.assertEqual(r.returncode, 5, r.stderr)
        # The bundle is that of the real file, and its folder the working one.
        self.assertEqual(probe_lines(r.stdout, "prop:"), [app.launcher])
        self.assertEqual(probe_lines(r.stdout, "dir:"), [app.folder])

    def test_process_serial_numbers_are_dropped(self):
        app = self.app()
        r = app.run("-psn_0_4711", "-d", "x", "-psn_1", "a b", "")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(probe_lines(r.stdout, "arg:"), ["-d", "x", "a b", ""])

    def test_translocated_copy_without_original_path(self):
        app = self.app(where="AppTranslocation/1234-ABCD/d")
        r = app.run("-d")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(
            r.stderr.decode().splitlines()[0],
            f"MavroTest cannot start: macOS runs MavroTest.app from a temporary read-only copy, "
            f"as it came from a download and was not moved ({app.bundle}).")
        self.assertIn("xattr -dr com.apple.quarantine <the MavroTest folder>\ndisplay alert",
                      r.stderr.decode())
        self.assertEqual(app.calls("open"), [])
        # No log before the app folder is known.
        self.assertFalse(os.path.exists(app.path("logs")))

    def test_quarantined_app_with_jar_is_freed_whole(self):
        for marked in ("bundle", "launcher"):
            with self.subTest(marked=marked):
                app = self.app()
                target = app.bundle if marked == "bundle" else app.launcher
                os.setxattr(target, macbed.QUARANTINE, b"0083;5f000000;Safari;")
                r = app.run(env={"PROBE_EXIT": "3"})
                self.assertEqual(r.returncode, 3, r.stderr)
                self.assertEqual(app.calls("xattr"),
                                 [["-dr", "com.apple.quarantine", app.folder]])
                self.assertEqual(probe_lines(r.stdout, "prop:"), [app.launcher])

    def test_missing_jar(self):
        cases = {"absent": None, "a folder": "dir", "a dangling link": "link"}
        for name, kind in cases.items():
            for quarantined in (False, True):
                with self.subTest(jar=name, quarantined=quarantined):
                    app = self.app(jar=False)
                    if kind == "dir":
                        os.makedirs(app.path("MavroTest.jar"))
                    elif kind == "link":
                        os.symlink(app.path("gone.jar"), app.path("MavroTest.jar"))
                    if quarantined:
                        os.setxattr(app.bundle, macbed.QUARANTINE, b"0083;1")
                    r = app.run(quiet="1")
                    message = (f"MavroTest.jar is not next to the app in {app.folder}.\n\n"
                               f"Keep MavroTest.app in the folder MavroTest was unzipped to.")
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.decode(), f"MavroTest cannot start: {message}\n")
                    # An app without its jar is not this start's to write beside.
                    self.assertIsNone(app.log())
                    self.assertEqual(app.user_log(), message + "\n")
                    expected = [["-dr", "com.apple.quarantine", app.bundle]] if quarantined else []
                    self.assertEqual(app.calls("xattr"), expected)


class SelfContainedScenarios(unittest.TestCase):
    """MavroTest.app with its jar in Contents/app and nothing beside it."""

    def app(self, where=""):
        app = App(jar=False, where=where)
        self.addCleanup(app.cleanup)
        os.makedirs(os.path.join(app.bundle, "Contents", "app"))
        shutil.copy(macbed.PROBE_JAR, os.path.join(app.bundle, "Contents", "app", "MavroTest.jar"))
        shutil.rmtree(app.path("backup"))
        return app

    def test_translocated_copy_runs_where_it_is(self):
        app = self.app(where="AppTranslocation/1234-ABCD/d")
        os.setxattr(app.bundle, macbed.QUARANTINE, b"0083;5f000000;Safari;")
        r = app.run("a", env={"PROBE_EXIT": "4", "JAVA_HOME": macbed.TEMURIN25})
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertEqual(probe_lines(r.stdout, "arg:"), ["a"])
        self.assertEqual(probe_lines(r.stdout, "dir:"), [app.user_folder()])
        # Neither reopened nor freed of its mark: the copy is all it needs.
        self.assertEqual((app.calls("open"), app.calls("xattr")), ([], []))
        self.assertEqual(sorted(os.listdir(app.folder)), ["MavroTest.app"])

    def test_jar_beside_the_app_wins(self):
        app = self.app()
        macbed.link_home(app.path("Java"))
        shutil.copy(macbed.PROBE_JAR, app.path("MavroTest.jar"))
        r = app.run(env={"PROBE_EXIT": "2"})
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertEqual(probe_lines(r.stdout, "dir:"), [app.folder])
        self.assertFalse(os.path.exists(app.user_folder()))

    def test_the_jar_inside_is_started_by_its_path(self):
        app = self.app()
        home = macbed.fake_home(os.path.join(app.root, "jdk"), release="25")
        r = app.run("x", env={"JAVA_HOME": home, "FAKE_JLI_RESULT": "9"})
        self.assertEqual(r.returncode, 9, r.stderr)
        [(_, vector)] = app.jli_calls()
        jar = os.path.join(app.bundle, "Contents", "app", "MavroTest.jar")
        expected = macbed.fixed_options(app.launcher, app.user_folder()) + ["-jar", jar, "x"]
        self.assertEqual(vector, [app.launcher.encode()] + [e.encode() for e in expected])
        # Made private, and the log is this user's, rolled, never beside the app.
        self.assertEqual(os.stat(app.user_folder()).st_mode & 0o777, 0o700)
        self.assertIsNone(app.log())


class SettingsScenarios(unittest.TestCase):
    def app(self):
        app = App()
        self.addCleanup(app.cleanup)
        macbed.link_home(app.path("Java"))
        return app

    def test_last_line_wins_and_case_is_ignored(self):
        app = self.app()
        app.settings("JAVA = /nowhere\r\nJava_Params = -Dfirst=1\njava_params=-Dsecond=2\n"
                     "memory=512\njava=\n")
        r = app.run()
        self.assertEqual(r.returncode, 0, r.stderr)
        opts = probe_lines(r.stdout, "opt:")
        self.assertEqual(opts[-2:], ["-Dsecond=2", "-Xmx512m"])
        self.assertNotIn("-Dfirst=1", opts)

    def test_byte_order_mark_loses_the_first_key(self):
        app = self.app()
        app.settings(b"\xef\xbb\xbfjava=/nowhere\nmemory=256\n")
        r = app.run()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(probe_lines(r.stdout, "opt:")[-1], "-Xmx256m")
        self.assertEqual(probe_lines(r.stdout, "java:"), [os.path.realpath(macbed.JDK17)])

    def test_settings_that_are_not_utf8_are_ignored(self):
        app = self.app()
        app.settings(b"java=/nowhere\nmemory=256\xff\n")
        r = app.run()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(any(o.startswith("-Xmx") for o in probe_lines(r.stdout, "opt:")))


if __name__ == "__main__":
    unittest.main()
