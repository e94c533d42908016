"""The staged swap after states that a kill or another process leaves, made
by hand and started once in the console: a Java that was there before is
there after, and nothing outside the launcher's folders is touched.

Under Wine a Unix symbolic link to a folder shows as a folder reparse point
that RemoveDirectoryW cannot remove (error 145); the launcher must then
leave it, and what it links to, alone and say so."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

from install_bed import jre_tree  # noqa: E402
from java_bed import BackgroundConsoles  # noqa: E402
from own_java_release import release_in  # noqa: E402
from wine_run import LauncherCase  # noqa: E402

OLD = "jdk-21.0.5+11"
NEW = "jdk-25.0.1+8"


def tree_of(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder)
                  for d, dirs, files in os.walk(folder) for n in dirs + files)


class InterruptedSwap(BackgroundConsoles, LauncherCase):

    def setUp(self):
        super().setUp()
        with open(os.path.join(self.folder, "MavroLauncher.jar"), "wb") as f:
            f.write(b"PK launcher jar")
        policy = os.path.join(self.folder, "backup", "updates")
        os.makedirs(policy)
        with open(os.path.join(policy, "java_policy"), "w") as f:
            f.write("api=http://127.0.0.1:9/v3/\n")

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def java(self, where, release, runs=True, ready=False):
        jre_tree(where, java_script="exit 0\n" if runs else "version: exit 1\nexit 0\n",
                 payload=256, files=2)
        with open(os.path.join(where, "mavroftp-java.txt"), "w") as f:
            f.write("release=%s\n%s" % (release, "ready=1\n" if ready else ""))
        return where

    def user_folder(self):
        folder = os.path.join(self.root, "user files")
        os.makedirs(os.path.join(folder, "documents"))
        with open(os.path.join(folder, "documents", "letter.txt"), "w") as f:
            f.write("keep me\n")
        return folder

    def swap_line(self, text=None):
        path = self.path("Java.swap")
        if text is not None:
            with open(path, "w") as f:
                f.write(text)
        try:
            with open(path) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def start(self):
        """One console run; Java (the double) ends at once with 0."""
        result = self.background_console().finish(timeout=120)
        lines = self.launcher_lines()
        self.assertEqual(0, result.code, "\n".join(lines) + result.output)
        return lines

    def ran_from(self, name):
        try:
            with open(self.path(name, "bin", "java_double.runs")) as f:
                return int(f.read().strip() or 0)
        except FileNotFoundError:
            return 0

    def test_killed_between_the_swaps_two_moves(self):
        # Java moved aside to Java.old, the staged one not yet in.
        for runs in (True, False):
            with self.subTest(new_java_runs=runs):
                for name in ("Java", "Java.old", "Java.new", "Java.bad", "Java.swap"):
                    shutil.rmtree(self.path(name), True)
                self.java(self.path("Java.old"), OLD)
                self.java(self.path("Java.new"), NEW, runs=runs, ready=True)
                # The line is written before the first move.
                self.swap_line("%s %s 0\n" % (OLD, NEW))
                lines = self.start()
                if runs:
                    self.assertEqual(release_in(self.path("Java")), NEW)
                    self.assertEqual(release_in(self.path("Java.old")), OLD)
                    self.assertEqual(self.swap_line(), "%s %s 1\n" % (OLD, NEW))
                else:
                    self.assertEqual(release_in(self.path("Java")), OLD)
                    self.assertEqual(release_in(self.path("Java.bad")), NEW)
                    self.assertIsNone(self.swap_line())
                    self.assertIn("MavroMFT's new Java was taken back out (it does not run "
                                  "here); the Java before it is used", lines)
                self.assertEqual(1, self.ran_from("Java"), "\n".join(lines))

    def test_killed_between_the_take_backs_two_moves(self):
        self.java(self.path("Java.old"), OLD)
        self.java(self.path("Java.bad"), NEW)
        self.swap_line("%s %s 3\n" % (OLD, NEW))
        lines = self.start()
        self.assertEqual(release_in(self.path("Java")), OLD)
        self.assertFalse(os.path.exists(self.path("Java.old")))
        self.assertIsNone(self.swap_line())
        self.assertIn("MavroMFT's new Java: the take-back an earlier start began is finished; "
                      "%s is used" % self.win("Java"), lines)
        self.assertEqual(1, self.ran_from("Java"))

    def test_a_staged_link_is_left_alone(self):
        self.java(self.path("Java"), OLD)
        user = self.user_folder()
        self.java(os.path.join(user, "staged"), NEW, ready=True)
        before = tree_of(user)
        os.symlink(os.path.join(user, "staged"), self.path("Java.new"))
        lines = self.start()
        self.assertEqual(release_in(self.path("Java")), OLD)
        self.assertTrue(os.path.islink(self.path("Java.new")))
        self.assertEqual(tree_of(user), before)
        self.assertIn("%s is a link, not a folder: it is not put in place, and what it links to "
                      "is left alone" % self.win("Java.new"), lines)
        self.assertEqual(1, self.ran_from("Java"))

    def test_a_linked_java_bad_survives_the_take_back(self):
        self.java(self.path("Java.old"), OLD)
        self.java(self.path("Java"), NEW)
        user = self.user_folder()
        before = tree_of(user)
        os.symlink(user, self.path("Java.bad"))
        self.swap_line("%s %s 2\n" % (OLD, NEW))
        lines = self.start()
        self.assertEqual(tree_of(user), before)
        with open(os.path.join(user, "documents", "letter.txt")) as f:
            self.assertEqual(f.read(), "keep me\n")
        self.assertIsNone(self.swap_line())
        self.assertEqual(release_in(self.path("Java")), OLD)
        if os.path.islink(self.path("Java.bad")):
            # Wine: the link stays where it is, and the new Java goes to a
            # spare name instead.
            self.assertIn("%s is a link and could not be removed as a link; it is left where it "
                          "is, and what it links to is left alone" % self.win("Java.bad"), lines)
            self.assertEqual(release_in(self.path("Java.bad-2")), NEW)
        else:
            self.assertEqual(release_in(self.path("Java.bad")), NEW)
        self.assertEqual(1, self.ran_from("Java"))

    def test_a_linked_java_bad_does_not_stop_a_swap(self):
        # A new Java that fails its try-out needs a Java.bad name to go to.
        self.java(self.path("Java"), OLD)
        self.java(self.path("Java.new"), NEW, runs=False, ready=True)
        user = self.user_folder()
        before = tree_of(user)
        os.symlink(user, self.path("Java.bad"))
        lines = self.start()
        self.assertEqual(tree_of(user), before)
        self.assertEqual(release_in(self.path("Java")), OLD)
        self.assertEqual(1, self.ran_from("Java"))
        self.assertIsNone(self.swap_line())
        self.assertIn("MavroMFT's new Java was taken back out (it does not run here); the Java "
                      "before it is used", lines)
        bad = "Java.bad-2" if os.path.islink(self.path("Java.bad")) else "Java.bad"
        self.assertEqual(release_in(self.path(bad)), NEW)


if __name__ == "__main__":
    unittest.main()
