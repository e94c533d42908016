"""Settings values longer than their fields, against the real program: never
used cut, noted in the log, and Java is not started on a cut command line;
only the names shown to people are cut."""
import unittest

from java_bed import JavaCase, scm_tool

NOTE = "Ignored a value over %d characters, and Java does not start without it: %s (%s)"
REFUSAL = "Can't start Java: the setting %s is longer than %d characters (%s)"
RESOLVED_NOTE = ("Ignored a path over 4095 characters once resolved, and Java does not start "
                 "without it: %s (%s)")
RESOLVED_REFUSAL = ("Can't start Java: the setting %s is longer than 4095 characters once "
                    "resolved (%s)")


class OverLongSettings(JavaCase):
    settings_lines = "service_name=MvtLimits\n"

    def test_java_does_not_start_on_a_value_that_does_not_fit(self):
        self.java_does("exit 0\n")
        settings = self.win("service_launcher.conf")
        # A quoted value over 8,191 characters: cut, it would swallow -Xss2m,
        # the launcher's own options and -jar.
        long_note = '"-Dnote=%s" -Xss2m' % ("n" * 8200)
        cases = [
            ("java_params", "java_params=%s\n" % long_note, 8191),
            ("launch_params", "launch_params=%s\n" % ("a" * 8192), 8191),
            ("main_class", "main_class=%s\n" % ("c" * 256), 255),
            ("jar", "jar=%s.jar\n" % ("j" * 4092), 4095),
        ]
        for key, line, limit in cases:
            with self.subTest(key):
                self.write_java_settings(line)
                result = self.launch("console")
                self.assertEqual(1, result.code, self.log())
                self.assertEqual(0, self.java_runs())
                lines = self.launcher_lines()
                self.assertIn(NOTE % (limit, key, settings), lines)
                self.assertEqual(REFUSAL % (key, limit, settings), lines[-1])

        # The same values that fit start Java.
        self.write_java_settings('java_params="-Dnote=%s" -Xss2m\n' % ("n" * 8100))
        result = self.launch("console")
        self.assertEqual(0, result.code, self.log())
        self.assertEqual(1, self.java_runs())

    def test_a_path_that_does_not_fit_once_resolved_is_refused(self):
        self.java_does("exit 0\n")
        settings = self.win("service_launcher.conf")
        # 4,088 characters as written; joined to the working folder it would
        # be cut to another file.
        jar = "e" * 4080 + "\\app.jar"
        for key in ("jar", "java"):
            with self.subTest(key):
                self.write_settings("java=jdk\\bin\\java.exe\njar=app.jar\n%s=%s\n"
                                    % (key, jar))
                result = self.launch("console")
                self.assertEqual(1, result.code, self.log())
                self.assertEqual(0, self.java_runs())
                lines = self.launcher_lines()
                self.assertIn(RESOLVED_NOTE % (key, settings), lines)
                self.assertEqual(RESOLVED_REFUSAL % (key, settings), lines[-1])

    def test_names_shown_to_people_are_cut_with_a_note(self):
        self.addCleanup(self.launch, "uninstall")
        settings = self.win("service_launcher.conf")
        self.write_java_settings("display_name=%s\ndescription=%s\n" % ("d" * 300, "s" * 600))
        result = self.launch("install")
        self.assertEqual(0, result.code, result)
        config = scm_tool("config", "MvtLimits").output
        self.assertIn("display=%s\r\n" % ("d" * 255), config)
        self.assertIn("description=%s\r\n" % ("s" * 511), config)
        # Install says so, and so does the log before Java starts.
        for key, limit in (("display_name", 255), ("description", 511)):
            note = "Cut a value over %d characters to fit: %s (%s)" % (limit, key, settings)
            self.assertIn(note, result.lines)
        self.java_does("exit 0\n")
        self.assertEqual(0, self.launch("console").code, self.log())
        self.assertIn("Cut a value over 255 characters to fit: display_name (%s)" % settings,
                      self.launcher_lines())

    def test_a_service_name_that_does_not_fit_stops_the_commands(self):
        self.write_settings("service_name=%s\n" % ("s" * 256))
        result = self.launch("install")
        self.assertEqual((1, ["%s has a service_name longer than 255 characters."
                              % self.win("service_launcher.conf")]),
                         (result.code, result.lines))


if __name__ == "__main__":
    unittest.main()
