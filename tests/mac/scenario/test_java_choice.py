"""Which Java the launcher starts, and the messages when none fits."""
import os
import unittest

import macbed
from macbed import App, probe_lines

PAGE = "https://adoptium.net/temurin/releases/?os=mac&arch=aarch64&package=jdk&version=25"


class JavaChoice(unittest.TestCase):
    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.cleanup)
        self.other = os.path.join(self.app.root, "other")

    def java_home_tool(self, newer=None, default=None):
        replies = {"-v 21+": {"stdout": newer + "\n"} if newer else {"rc": 1}}
        replies[""] = {"stdout": default + "\n"} if default else {"rc": 1}
        self.app.plan("java_home", replies)

    def final_message(self, reasons):
        return (f"MavroTest 27 needs Java 21 or later, and we recommend Java 25 or later.\n\n"
                f"{reasons}\n\nInstall Java 25 or later (Download Java opens Temurin 25 for this "
                f"Mac), put one in {self.app.path('Java')}, or name one in MavroTest.conf as "
                f"java=/path/to/jdk.\n")

    def test_setting_forms_start_the_real_jvm(self):
        linked = macbed.link_home(os.path.join(self.other, "jdk"))
        bundle_form = os.path.join(self.other, "jdk-17.jdk")
        os.makedirs(os.path.join(bundle_form, "Contents"))
        os.symlink(linked, os.path.join(bundle_form, "Contents", "Home"))
        for setting in (linked, linked + "/bin/java", bundle_form, "other/jdk"):
            with self.subTest(setting=setting):
                self.app.settings(f"java={setting}\n")
                r = self.app.run(env={"PROBE_EXIT": "9"})
                self.assertEqual(r.returncode, 9, r.stderr)
                self.assertEqual(probe_lines(r.stdout, "java:"), [os.path.realpath(macbed.JDK17)])
        self.assertEqual(self.app.calls("java_home"), [])

    def test_setting_without_a_home_stops_at_once(self):
        macbed.link_home(self.app.path("Java"))
        os.makedirs(self.app.path("empty"))
        self.app.settings("java=empty\n")
        r = self.app.run(quiet="1")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(self.app.log(), "java=empty in MavroTest.conf is not a Java home "
                                         "(it has no lib/libjli.so).\n")
        self.assertEqual(r.stderr.decode().splitlines()[0],
                         "MavroTest needs Java 21+: java=empty in MavroTest.conf is not a Java "
                         "home (it has no lib/libjli.so).")

    def test_too_old_java_folder_stops_before_the_system(self):
        macbed.fake_home(self.app.path("Java"), release="17.0.9")
        self.java_home_tool(newer=macbed.link_home(self.other, release="25"))
        r = self.app.run(quiet="1")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(self.app.log(),
                         f"MavroTest 27 needs Java 21 or later, and the Java folder is Java 17 "
                         f"({self.app.path('Java')}).\n\nPut Java 25 or later there (Download "
                         f"Java opens Temurin 25 for this Mac).\n")
        self.assertEqual(self.app.calls("java_home"), [])

    def test_places_next_to_the_app_in_order(self):
        # Homes whose library does not load: the report names the one chosen.
        own = ("MavroTest.app", "Contents", "Resources", "Java")
        cases = [
            ({"Java": False, "java": False}, own),
            ({"Java": False, "java": True}, ("java",)),
            ({"Java": True, "java": True}, ("Java",)),
        ]
        for homes, chosen in cases:
            with self.subTest(homes=homes):
                app = App()
                self.addCleanup(app.cleanup)
                for name, is_home in homes.items():
                    os.makedirs(app.path(name, "lib"))
                    if is_home:
                        open(app.path(name, macbed.JLI), "w").close()
                os.makedirs(app.path(*own, "lib"))
                open(app.path(*own, macbed.JLI), "w").close()
                r = app.run(quiet="1")
                self.assertEqual(r.returncode, 1)
                self.assertTrue(app.log().startswith(
                    f"Cannot load {app.path(*chosen, macbed.JLI)}: "), app.log())
                self.assertEqual(app.calls("java_home"), [])

    def passed_over(self, home, words):
        return (f"The Java in {home} ({words}) is passed over: its {macbed.JLI} is built for "
                f"{macbed.FOREIGN_MACHINE}, not {macbed.OWN_MACHINE}.\n")

    def test_java_for_another_processor_is_passed_over(self):
        # Before the real JVM of JAVA_HOME, a Java 25 next to the app that
        # this process cannot load.
        foreign = macbed.foreign_home(self.app.path("Java"), release="25")
        real = macbed.link_home(self.other)
        r = self.app.run(env={"JAVA_HOME": real, "PROBE_EXIT": "7"})
        self.assertEqual(r.returncode, 7, r.stderr)
        self.assertEqual(probe_lines(r.stdout, "java:"), [os.path.realpath(macbed.JDK17)])
        self.assertEqual(self.app.log(), self.passed_over(foreign, "the Java folder"))

    def test_java_for_another_processor_in_the_system(self):
        foreign = macbed.foreign_home(os.path.join(self.other, "intel"), release="25")
        newest = macbed.foreign_home(os.path.join(self.other, "newest"), release="26")
        self.java_home_tool(newer=foreign, default=newest)
        r = self.app.run(quiet="1", env={"JAVA_HOME": foreign})
        self.assertEqual(r.returncode, 1)
        reasons = (f"JAVA_HOME is a Java for {macbed.FOREIGN_MACHINE} ({foreign}).\n"
                   f"The newest Java on this Mac is Java 26 for {macbed.FOREIGN_MACHINE} "
                   f"({newest}).")
        log = self.app.log()
        self.assertIn(self.passed_over(foreign, "JAVA_HOME"), log)
        self.assertIn(self.passed_over(foreign, "java_home -v 21+"), log)
        self.assertTrue(log.endswith(self.final_message(reasons)), log)

    def test_setting_names_a_java_for_another_processor(self):
        foreign = macbed.foreign_home(self.app.path("intel"), release="25")
        macbed.link_home(self.app.path("Java"))
        self.app.settings("java=intel\n")
        r = self.app.run(quiet="1")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(self.app.log(),
                         self.passed_over(foreign, f"java= in {self.app.path('MavroTest.conf')}")
                         + f"java=intel in MavroTest.conf is a Java for "
                           f"{macbed.FOREIGN_MACHINE}; MavroTest needs one for "
                           f"{macbed.OWN_MACHINE}.\n")

    def test_java_home_variable_of_unknown_version_is_used(self):
        home = macbed.link_home(self.other)
        r = self.app.run(env={"JAVA_HOME": home, "PROBE_EXIT": "4"})
        self.assertEqual(r.returncode, 4, r.stderr)
        # Only the installation asks, as the version is unknown.
        self.assertEqual(self.app.calls("java_home"), [["-v", "21+"]])

    def test_java_home_tool_needs_a_known_new_version(self):
        cases = [("25", True), (None, False), ("17", False)]
        for release, used in cases:
            with self.subTest(release=release):
                app = App()
                self.addCleanup(app.cleanup)
                home = macbed.link_home(os.path.join(app.root, "sys"), release=release)
                app.plan("java_home", {"-v 21+": {"stdout": home + "\n"}, "": {"rc": 1}})
                r = app.run(quiet="1", env={"PROBE_EXIT": "6"})
                self.assertEqual(r.returncode, 6 if used else 1, r.stderr)
                # The installation asks first when no Java will do.
                expected = [["-v", "21+"], ["-v", "21+"]] + ([] if used else [[]])
                self.assertEqual(app.calls("java_home"), expected)

    def test_reasons_in_the_final_message(self):
        old = macbed.fake_home(os.path.join(self.other, "17"), release="17")
        older = macbed.fake_home(os.path.join(self.other, "11"), release="11.0.2")
        unknown = macbed.fake_home(os.path.join(self.other, "unknown"))
        cases = [
            ("JAVA_HOME and another default", old, older,
             f"JAVA_HOME is Java 17 ({old}).\nThe newest Java on this Mac is Java 11 ({older})."),
            ("JAVA_HOME is the default", old, old + "/", f"JAVA_HOME is Java 17 ({old})."),
            ("only a default", None, unknown,
             f"The newest Java on this Mac is Java of an unknown version ({unknown})."),
            ("no Java at all", None, None, "This Mac has no Java installed."),
        ]
        for name, java_home, default, reasons in cases:
            with self.subTest(name):
                app = App()
                self.addCleanup(app.cleanup)
                self.app = app
                self.java_home_tool(default=default)
                env = {"JAVA_HOME": java_home} if java_home else {}
                r = app.run(quiet="1", env=env)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(app.log(),
                                 app.failed_install_log() + self.final_message(reasons))

    def test_download_java_chosen_or_not(self):
        for button, opened in (("Download Java", True), ("OK", False)):
            with self.subTest(button=button):
                app = App()
                self.addCleanup(app.cleanup)
                app.plan("java_home", {"*": {"rc": 1}})
                app.plan("osascript", {"*": {"stdout": f"button returned:{button}\n"}})
                r = app.run(quiet=None)
                self.assertEqual(r.returncode, 1)
                # The own-Java installation's download notice may come first: it is
                # killed as soon as the installation fails, maybe before it ran.
                alert = app.calls("osascript")[-1]
                self.assertEqual(alert[:3], ["-e", "activate", "-e"])
                self.assertTrue(alert[3].startswith('display alert "MavroTest needs Java 21+" '
                                                    'message "MavroTest 27 needs Java 21'))
                self.assertTrue(alert[3].endswith(
                    'as critical buttons {"OK", "Download Java"} default button "Download Java"'))
                self.assertEqual(app.calls("open"), [[PAGE]] if opened else [])

    @unittest.skipUnless(os.path.exists(macbed.TEMURIN25 + "/" + macbed.JLI), "no Temurin 25")
    def test_temurin_25_through_java_home_tool(self):
        self.app.plan("java_home", {"-v 21+": {"stdout": macbed.TEMURIN25 + "\n"}})
        r = self.app.run(env={"PROBE_EXIT": "25"})
        self.assertEqual(r.returncode, 25, r.stderr)
        self.assertEqual(probe_lines(r.stdout, "java:"), [macbed.TEMURIN25])


if __name__ == "__main__":
    unittest.main()
