"""start_type, depends_on and env.NAME against the real program: the start
type read back from Wine's service manager, Java's environment read by the
Java double. Wine keeps neither the delayed start nor dependencies; what the
program asks for there is shown by the unit test of install's calls."""
import re
import unittest

from java_bed import JavaCase, scm_tool


def start_type_of(name):
    found = re.search(r"^start=(\d+)\r?$", scm_tool("config", name).output, re.M)
    return int(found.group(1)) if found else None


class StartType(JavaCase):
    service = "MvtStartType"  # of this test alone: the tests share one Wine prefix

    def setUp(self):
        super().setUp()
        self.settings_lines = "service_name=%s\n" % self.service
        self.addCleanup(self.launch, "uninstall")

    def install(self, extra):
        self.write_java_settings(extra)
        return self.launch("install")

    def status_config(self):
        result = self.launch("status")
        self.assertEqual(0, result.code, result)
        return result.lines[1]

    def test_the_start_types_wine_keeps_are_read_back(self):
        name = self.service
        # Installed as manual, updated to disabled, then back to the default.
        cases = [
            ("start_type=manual\n", 3, "manual", "%s installed: " % name),
            ("start_type=Disabled\n", 4, "disabled", "%s was already installed" % name),
            ("", 2, "auto", "%s was already installed" % name),
        ]
        for extra, scm_value, word, first in cases:
            with self.subTest(word):
                result = self.install(extra)
                self.assertEqual(0, result.code, result)
                self.assertTrue(result.lines[0].startswith(first), result.lines)
                self.assertEqual(scm_value, start_type_of(name))
                self.assertEqual("%s starts %s and depends on no other service." % (name, word),
                                 self.status_config())

    def test_a_bad_value_is_noted_and_the_default_used(self):
        settings = self.win("service_launcher.conf")
        result = self.install("start_type=sometimes\ndepends_on=Tcpip//Dnscache\n")
        self.assertEqual(0, result.code, result)
        self.assertEqual(["Ignored bad value: start_type (%s)" % settings,
                          "Ignored bad value: depends_on (%s)" % settings],
                         result.lines[:2])
        self.assertEqual(2, start_type_of(self.service))

    def test_what_the_system_refuses_is_reported(self):
        # Wine's service manager has no delayed start: ChangeServiceConfig2W
        # fails, and install says so with the system's reason.
        result = self.install("start_type=delayed\n")
        self.assertEqual(1, result.code, result)
        self.assertRegex(result.lines[-1], r"^Can't make %s start delayed: \S" % self.service)
        # The start type itself is in place: automatic.
        self.assertEqual(2, start_type_of(self.service))

    def test_dependencies_are_taken(self):
        # Wine takes the list and keeps none of it (QueryServiceConfigW gives
        # none back): only that install goes through can be shown here.
        result = self.install("depends_on=Tcpip/Dnscache\n")
        self.assertEqual(0, result.code, result)
        self.assertEqual(1, len([line for line in result.lines if not line.startswith("Warning")]),
                         result.lines)


class JavaEnvironment(JavaCase):
    def test_env_lines_set_and_remove_variables_for_java_only(self):
        self.java_does("env APP_MODE\nenv TEMP\nenv SystemRoot\nenv Path_Extra\nexit 0\n")
        settings = self.win("service_launcher.conf")
        self.write_java_settings("env.APP_MODE=fast lane\nenv.TEMP=\nenv.SystemRoot=C:\\nowhere\n"
                                 "env.Path_Extra=%s\n" % ("p" * 8192))
        # The one over its limit keeps Java from starting.
        self.assertEqual(1, self.launch("console").code, self.log())
        self.assertEqual(0, self.java_runs())
        self.assertIn("Ignored a value over 8191 characters, and Java does not start without it: "
                      "env.Path_Extra (%s)" % settings, self.launcher_lines())

        self.write_java_settings("env.APP_MODE=fast lane\nenv.TEMP=\nenv.SystemRoot=C:\\nowhere\n"
                                 "env.Path_Extra=%s\n" % ("p" * 8191))
        result = self.launch("console")
        self.assertEqual(0, result.code, self.log())
        log = self.log()
        # Java's own lines, as the double writes them.
        self.assertIn("\nenv APP_MODE=fast lane\n", log)
        self.assertIn("\nenv TEMP unset\n", log)
        self.assertIn("\nenv Path_Extra=%s\n" % ("p" * 8191), log)
        # Windows' own stays as the launcher has it.
        system_root = re.search(r"\nenv SystemRoot=(.*)\n", log).group(1)
        self.assertNotEqual("C:\\nowhere", system_root)
        self.assertTrue(system_root, log)
        self.assertIn("Ignored a variable that the launcher keeps as it is: env.SystemRoot (%s)"
                      % settings, self.launcher_lines())

    def test_without_env_lines_java_inherits_the_launchers_environment(self):
        self.java_does("env TEMP\nexit 0\n")
        self.assertEqual(0, self.launch("console").code, self.log())
        self.assertRegex(self.log(), r"\nenv TEMP=\S")


if __name__ == "__main__":
    unittest.main()
