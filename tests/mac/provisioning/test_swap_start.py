"""The staged Java's swap as the launcher runs it: at server starts only,
before the installation, and only without a java setting."""
import os
import shutil
import sys
import unittest

import provbed

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
from own_java_release import release_in  # noqa: E402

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


def marked(folder, marker):
    with open(os.path.join(folder, "mavroftp-java.txt"), "w") as f:
        f.write(marker)
    return folder


def tree_of(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder)
                  for d, dirs, files in os.walk(folder) for n in dirs + files)


class InterruptedAndLinkedStates(unittest.TestCase):
    """Hand-made states that a kill or another process leaves, each started
    once as a server: a Java that was there before is there after, and
    nothing outside the launcher's folders is touched."""

    def setUp(self):
        self.app = macbed.App()
        self.addCleanup(self.app.cleanup)
        self.app.policy(f"api={macbed.REFUSED_API}\n")

    def old_java(self, name="Java"):
        return marked(provbed.java_home_tree(self.app.path(name)), "release=jdk-21.0.5+11\n")

    def new_java(self, name="Java.new", runs=True):
        return marked(provbed.java_home_tree(self.app.path(name), None if runs else 1),
                      "release=jdk-25.0.1+8\nready=1\n")

    def user_folder(self):
        folder = os.path.join(self.app.folder, "..", "user-" + os.path.basename(self.app.folder))
        os.makedirs(os.path.join(folder, "documents"))
        with open(os.path.join(folder, "documents", "letter.txt"), "w") as f:
            f.write("keep me\n")
        self.addCleanup(shutil.rmtree, folder, True)
        return os.path.abspath(folder)

    def start(self):
        r = self.app.run("-dmz", env={"PROBE_EXIT": "3"})
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertEqual(macbed.probe_lines(r.stdout, "java:"), [self.app.path("Java")])
        return r

    def test_killed_between_the_swaps_two_moves(self):
        # The old Java was moved aside, the new one not yet in; the line is
        # written before the first move.
        for runs in (True, False):
            with self.subTest(new_java_runs=runs):
                self.setUp()
                self.old_java("Java.old")
                self.new_java(runs=runs)
                with open(self.app.path("Java.swap"), "w") as f:
                    f.write("jdk-21.0.5+11 jdk-25.0.1+8 0\n")
                self.start()
                if runs:
                    self.assertEqual(release_in(self.app.path("Java")), "jdk-25.0.1+8")
                    self.assertEqual(release_in(self.app.path("Java.old")), "jdk-21.0.5+11")
                    with open(self.app.path("Java.swap")) as f:
                        self.assertEqual(f.read(), "jdk-21.0.5+11 jdk-25.0.1+8 1\n")
                else:
                    self.assertEqual(release_in(self.app.path("Java")), "jdk-21.0.5+11")
                    self.assertEqual(release_in(self.app.path("Java.bad")), "jdk-25.0.1+8")
                    self.assertEqual(provbed.leftovers(self.app), ["Java", "Java.bad"])
                    self.assertIn("(Temurin jdk-25.0.1+8 does not run here)", self.app.log())

    def test_java_old_without_a_line_is_not_put_back(self):
        # A user who removed Java to fall back to the system's Java.
        self.old_java("Java.old")
        r = self.app.run("-dmz", env={"PROBE_EXIT": "3"})
        self.assertNotEqual(macbed.probe_lines(r.stdout, "java:"), [self.app.path("Java")])
        self.assertFalse(os.path.exists(self.app.path("Java")))
        self.assertEqual(release_in(self.app.path("Java.old")), "jdk-21.0.5+11")

    def test_a_linked_java_old_is_never_put_back(self):
        user = self.user_folder()
        marked(provbed.java_home_tree(os.path.join(user, "jdk")), "release=jdk-21.0.5+11\n")
        before = tree_of(user)
        os.symlink(os.path.join(user, "jdk"), self.app.path("Java.old"))
        with open(self.app.path("Java.swap"), "w") as f:
            f.write("jdk-21.0.5+11 jdk-25.0.1+8 1\n")
        r = self.app.run("-dmz", env={"PROBE_EXIT": "3"})
        self.assertNotEqual(macbed.probe_lines(r.stdout, "java:"), [self.app.path("Java")])
        self.assertFalse(os.path.lexists(self.app.path("Java")))
        self.assertFalse(os.path.lexists(self.app.path("Java.old")))
        self.assertEqual(tree_of(user), before)
        self.assertIn(f"{self.app.path('Java.old')} was a link where the own Java keeps its "
                      "files: the link is removed, and what it linked to is left alone.\n",
                      self.app.log())

    def test_killed_between_the_take_backs_two_moves(self):
        self.old_java("Java.old")
        self.new_java("Java.bad")
        with open(self.app.path("Java.swap"), "w") as f:
            f.write("jdk-21.0.5+11 jdk-25.0.1+8 3\n")
        self.start()
        self.assertEqual(release_in(self.app.path("Java")), "jdk-21.0.5+11")
        self.assertEqual(provbed.leftovers(self.app), ["Java", "Java.bad"])
        self.assertEqual(self.app.log(), "MavroTest's new Java: the take-back an earlier start "
                         f"began is finished; {self.app.path('Java')} is used.\n")

    def test_a_staged_link_is_left_alone(self):
        self.old_java()
        user = self.user_folder()
        self.new_java(os.path.join(user, "staged"))
        before = tree_of(user)
        os.symlink(os.path.join(user, "staged"), self.app.path("Java.new"))
        self.start()
        self.assertEqual(release_in(self.app.path("Java")), "jdk-21.0.5+11")
        self.assertEqual(tree_of(user), before)
        self.assertTrue(os.path.islink(self.app.path("Java.new")))
        self.assertEqual(self.app.log(), f"{self.app.path('Java.new')} is a link, not a folder: "
                         "it is not put in place, and what it links to is left alone.\n")

    def test_a_take_back_removes_a_linked_java_bad_as_a_link(self):
        self.old_java("Java.old")
        self.new_java("Java")
        user = self.user_folder()
        before = tree_of(user)
        os.symlink(user, self.app.path("Java.bad"))
        with open(self.app.path("Java.swap"), "w") as f:
            f.write("jdk-21.0.5+11 jdk-25.0.1+8 2\n")
        self.start()
        self.assertEqual(tree_of(user), before)
        self.assertEqual(release_in(self.app.path("Java")), "jdk-21.0.5+11")
        self.assertFalse(os.path.islink(self.app.path("Java.bad")))
        self.assertEqual(release_in(self.app.path("Java.bad")), "jdk-25.0.1+8")


if __name__ == "__main__":
    unittest.main()
