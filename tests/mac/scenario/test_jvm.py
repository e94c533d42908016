"""The JVM in the launcher's process: its argument vector, the FIPS
pre-check, the library's failures and the second entry into main."""
import os
import unittest

import macbed
from macbed import App, probe_lines

FIXED_JLI = "0 null 0 null 25 0.0 java openjdk 0 1 0 0 terminated"


class RealJvm(unittest.TestCase):
    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.cleanup)
        macbed.link_home(self.app.path("Java"))

    def test_vector_reaches_the_jvm_and_its_exit_code_returns(self):
        self.app.settings('java_params=-Dx=1  "-Dy=a b" -Da"b c"d\nmemory=50 %\n')
        megabytes = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") // 1048576 * 50 // 100
        r = self.app.run("-g", "two words", env={"PROBE_EXIT": "17"})
        self.assertEqual(r.returncode, 17, r.stderr)
        self.assertEqual(probe_lines(r.stdout, "opt:"),
                         macbed.fixed_options(self.app.launcher) +
                         ["-Dx=1", "-Dy=a b", "-Dab cd", f"-Xmx{megabytes}m"])
        self.assertEqual(probe_lines(r.stdout, "arg:"), ["-g", "two words"])
        self.assertEqual(probe_lines(r.stdout, "dir:"), [self.app.folder])

    def test_double_click_start(self):
        r = self.app.run()
        self.assertEqual(r.returncode, 0, r.stderr)
        # Linux's library refuses -XstartOnFirstThread, so it is left out here.
        self.assertEqual(probe_lines(r.stdout, "opt:"), macbed.fixed_options(self.app.launcher))
        self.assertEqual(probe_lines(r.stdout, "arg:"), [])

    @unittest.skipUnless(os.path.exists(macbed.TEMURIN25 + "/" + macbed.JLI), "no Temurin 25")
    def test_temurin_25_named_in_the_settings(self):
        self.app.settings(f"java={macbed.TEMURIN25}\n")
        r = self.app.run("-d", env={"PROBE_EXIT": "64"})
        self.assertEqual(r.returncode, 64, r.stderr)
        self.assertEqual(probe_lines(r.stdout, "java:"), [macbed.TEMURIN25])
        self.assertEqual(probe_lines(r.stdout, "arg:"), ["-d"])


class FakeLibrary(unittest.TestCase):
    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.cleanup)
        macbed.fake_home(self.app.path("Java"))

    def test_fourteen_arguments(self):
        self.app.settings("java_params=-Dq=1\n")
        r = self.app.run("-psn_0_1", "x", b"\xff".decode("latin-1"),
                         env={"FAKE_JLI_RESULT": "33"})
        self.assertEqual(r.returncode, 33, r.stderr)
        [(fixed, vector)] = self.app.jli_calls()
        self.assertEqual(fixed, FIXED_JLI)
        expected = macbed.fixed_options(self.app.launcher) + ["-Dq=1", "-jar", "MavroTest.jar",
                                                              "x", "\xff"]
        self.assertEqual(vector, [self.app.launcher.encode()] + [e.encode() for e in expected])

    def test_second_entry_only_launches_again(self):
        os.setxattr(self.app.bundle, macbed.QUARANTINE, b"0083;1")
        r = self.app.run("-g", env={"FAKE_JLI_REENTER": "1", "FAKE_JLI_RESULT": "21"})
        self.assertEqual(r.returncode, 21, r.stderr)
        calls = self.app.jli_calls()
        self.assertEqual(len(calls), 2)
        self.assertEqual(calls[0], calls[1])
        # The start itself ran once: one quarantine removal, no report.
        self.assertEqual(self.app.calls("xattr"), [["-dr", "com.apple.quarantine",
                                                    self.app.folder]])
        self.assertEqual(r.stderr, b"")

    def test_option_with_a_nul_byte_is_refused(self):
        self.app.settings(b"java_params=-Da -Db\x00c\n")
        r = self.app.run(quiet="1")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(self.app.log(), "java_params in MavroTest.conf holds a NUL character, "
                                         "which Java cannot take.\n")
        self.assertFalse(os.path.exists(self.app.jli_log))

    def test_library_that_does_not_load_or_lacks_the_entry(self):
        library = self.app.path("Java", macbed.JLI)
        cases = [("not a library", None, f"Cannot load {library}: {library}: "),
                 ("no entry", macbed.NO_JLI, f"No JLI_Launch in {library}\n")]
        for name, source, start in cases:
            with self.subTest(name):
                os.unlink(library)
                if source:
                    os.symlink(source, library)
                else:
                    with open(library, "w") as f:
                        f.write("not a library\n")
                os.makedirs(self.app.path("logs"), exist_ok=True)
                open(self.app.path("logs", "mavrotest_launcher.log"), "w").close()
                r = self.app.run(quiet="1")
                self.assertEqual(r.returncode, 1)
                self.assertTrue(self.app.log().startswith(start), self.app.log())


class FipsPrecheck(unittest.TestCase):
    FIPS_LINE = "FIPS mode can not start: the provider is missing"

    def app_with_java_double(self, plan, settings="java_params=-Dmavromft.fips=true\n"):
        app = App()
        self.addCleanup(app.cleanup)
        macbed.java_double(macbed.link_home(app.path("Java")))
        app.plan("java", {"*": plan})
        if settings:
            app.settings(settings)
        return app

    def test_exit_78_stops_with_the_reason(self):
        cases = [(None, 78), ("0", 78), ("com.example.mavrotest", 0),
                 ("application.com.example.MavroTest.1.2", 78), ("x", 0)]
        for service, code in cases:
            with self.subTest(service=service):
                app = self.app_with_java_double(
                    {"rc": 78, "stderr": f"starting\n{self.FIPS_LINE}\r\nFIPS mode can not start: 2\n"})
                env = {"XPC_SERVICE_NAME": service} if service is not None else {}
                r = app.run("-g", quiet="1", env=env)
                self.assertEqual(r.returncode, code, r.stderr)
                message = (f"{self.FIPS_LINE}\n\nMavroTest is not started (exit code 78; "
                           f"-Dmavromft.fips=true is in java_params of MavroTest.conf). Fix what "
                           f"this names (java -jar MavroTest.jar -FIPS_CHECK in {app.folder} "
                           f"lists it), then start MavroTest again.")
                self.assertEqual(r.stderr.decode(),
                                 f"MavroTest: FIPS mode could not start: {message}\n")
                self.assertEqual(app.log(), message + "\n")
                self.assertEqual(app.calls("java"), [
                    macbed.fixed_options(app.launcher) +
                    ["-Dmavromft.fips=true", "-jar", "MavroTest.jar", "-v"]])

    def test_exit_78_without_a_fips_line(self):
        app = self.app_with_java_double({"rc": 78, "stderr": "something else\n"})
        r = app.run(quiet="1")
        self.assertEqual(r.returncode, 78)
        self.assertTrue(app.log().startswith("Java gave no reason.\n\nMavroTest is not started"))

    def test_configured_through_jdk_java_options(self):
        app = self.app_with_java_double({"rc": 78}, settings=None)
        r = app.run(quiet="1", env={"JDK_JAVA_OPTIONS": "-Dmavromft.fips=true"})
        self.assertEqual(r.returncode, 78)
        self.assertEqual(len(app.calls("java")), 1)

    def test_other_outcomes_start_the_application(self):
        for rc in (0, 1):
            with self.subTest(rc=rc):
                app = self.app_with_java_double({"rc": rc, "stderr": self.FIPS_LINE + "\n"})
                r = app.run(env={"PROBE_EXIT": "12"})
                self.assertEqual(r.returncode, 12, r.stderr)
                self.assertEqual(len(app.calls("java")), 1)
                self.assertIn("-Dmavromft.fips=true", probe_lines(r.stdout, "opt:"))

    def test_not_configured_runs_no_check(self):
        app = self.app_with_java_double({"rc": 78}, settings="java_params=-Dmavromft.FIPS=true\n")
        r = app.run()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(app.calls("java"), [])


if __name__ == "__main__":
    unittest.main()
