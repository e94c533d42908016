"""The staged Java's swap as the launcher runs it: at server starts only,
before the installation, and only without a java setting."""
import os
import unittest

import provbed

macbed = provbed.macbed


class SwapAtStart(unittest.TestCase):
    def setUp(self):
        self.app = macbed.App()
        self.addCleanup(self.app.cleanup)
        self.app.policy(f"api={macbed.REFUSED_API}\n")
        macbed.link_home(self.app.path("Java"))
        with open(self.app.path("Java", "mavroftp-java.txt"), "w") as f:
            f.write("release=jdk-21.0.5+11\n")
        provbed.java_home_tree(self.app.path("Java.new"))
        with open(self.app.path("Java.new", "mavroftp-java.txt"), "w") as f:
            f.write("release=jdk-25.0.1+8\nready=1\n")

    def swap_line(self):
        try:
            with open(self.app.path("Java.swap")) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def test_server_start_swaps_and_runs_on_the_new_java(self):
        r = self.app.run("-dmz", env={"PROBE_EXIT": "3"})
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertEqual(macbed.probe_lines(r.stdout, "java:"), [self.app.path("Java")])
        self.assertEqual(self.swap_line(), "jdk-21.0.5+11 jdk-25.0.1+8 1\n")
        self.assertEqual(self.app.log(), "MavroMFT's own Java: Temurin jdk-25.0.1+8 is put in "
                                         "place (before it: jdk-21.0.5+11).\n")
        self.assertEqual(provbed.leftovers(self.app), ["Java", "Java.old", "Java.swap"])
        r = self.app.run("-d", env={"PROBE_EXIT": "3"})
        self.assertEqual(self.swap_line(), "jdk-21.0.5+11 jdk-25.0.1+8 2\n")

    def test_no_swap_at_other_starts(self):
        for args, settings in (((), ""), (("-x", "-d"), ""), (("-d",), "java=Java\n")):
            with self.subTest(args=args, settings=settings):
                self.app.settings(settings)
                r = self.app.run(*args, env={"PROBE_EXIT": "0"})
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(provbed.leftovers(self.app), ["Java", "Java.new"])
                self.assertIsNone(self.app.log())


if __name__ == "__main__":
    unittest.main()
