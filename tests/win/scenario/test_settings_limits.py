"""Settings values longer than their fields, against the real program: never
used cut, noted in the log, and Java is not started on a cut command line."""
import unittest

from java_bed import JavaCase

NOTE = "Ignored a value over %d characters, and Java does not start without it: %s (%s)"
REFUSAL = "Can't start Java: the setting %s is longer than %d characters (%s)"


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

    def test_a_service_name_that_does_not_fit_stops_the_commands(self):
        self.write_settings("service_name=%s\n" % ("s" * 256))
        result = self.launch("install")
        self.assertEqual((1, ["%s has a service_name longer than 255 characters."
                              % self.win("service_launcher.conf")]),
                         (result.code, result.lines))


if __name__ == "__main__":
    unittest.main()
