"""Two launches from one app folder without a Java: the second waits for the
first's installation lock, then starts on the Java the first installed, or
installs one itself when the first failed. The Adoptium double holds the
first transfer, so the overlap is forced rather than hoped for. Other
programs: one that has the lock open holds no start, and a lock file that
others could open, and so lock, is made anew."""
import fcntl
import os
import time
import unittest

import provbed
from provbed import RELEASE, leftovers, records

macbed = provbed.macbed


class TwoLaunches(provbed.AppCase):

    def overlap(self, second_quiet="1", **hold):
        archive = "/files/" + self.adoptium.name
        self.adoptium.double.fail(archive, "hold", keep=100000, **hold)
        first = self.launch(3)
        download = self.app.path("Java.download")
        self.wait_for(lambda: os.path.exists(download) and os.path.getsize(download) > 0,
                      "held download")
        second = self.launch(4, quiet=second_quiet)
        waits = (f"Another start is installing or putting in place Java in "
                 f"{self.app.path('Java')}; this start waits for it.")
        self.wait_for(lambda: waits in (self.app.log() or ""), "second start waiting")
        held = self.adoptium.double._rules[archive]
        self.adoptium.double.clear_failures()
        return first, second, held

    def finish(self, process):
        out, err = process.communicate(timeout=120)
        return process.returncode, macbed.probe_lines(out, "java:"), err

    def test_second_launch_starts_on_the_java_the_first_installed(self):
        first, second, held = self.overlap()
        held.released.set()
        self.assertEqual(self.finish(first)[:2], (3, [self.app.path("Java")]))
        code, homes, err = self.finish(second)
        self.assertEqual((code, homes), (4, [self.app.path("Java")]), err)
        log = self.app.log().splitlines()
        self.assertEqual(1, log.count(f"MavroTest's own Java: Temurin {RELEASE} is in "
                                      f"{self.app.path('Java')}."), log)
        self.assertIn("The other start is done with Java; this one goes on.", log)
        self.assertEqual(1, len(self.adoptium.double.requests_for("/files/" +
                                                                  self.adoptium.name)))
        self.assertEqual(1, len(records(self.app, "tar")))
        self.assertEqual(leftovers(self.app), ["Java"])

    def test_waiting_launch_shows_the_notice_and_is_quit_from_it(self):
        self.app.plan("osascript", {"*": {"stdout": "button returned:Quit, gave up:false\n"}})
        first, second, held = self.overlap(second_quiet=None)
        code, homes, err = self.finish(second)
        self.assertEqual((code, homes), (0, []), err)
        [notice] = self.app.calls("osascript")
        self.assertEqual(notice[:3], ["-e", "activate", "-e"])
        self.assertIn("waiting for the other start to finish", notice[3])
        self.assertIn('buttons {"Quit", "Hide"}', notice[3])
        self.assertIn("MavroTest was quit while it waited for the other start.",
                      self.app.log().splitlines())
        # The first start goes on undisturbed.
        held.released.set()
        self.assertEqual(self.finish(first)[:2], (3, [self.app.path("Java")]))

    def test_second_launch_installs_when_the_first_fails(self):
        first, second, _ = self.overlap(seconds=3)
        code, homes, err = self.finish(first)
        self.assertNotEqual(homes, [self.app.path("Java")], err)
        code, homes, err = self.finish(second)
        self.assertEqual((code, homes), (4, [self.app.path("Java")]), err)
        self.assertTrue([line for line in self.app.log().splitlines() if line.startswith(
            f"{self.adoptium.name} could not be downloaded (curl exited with 18: ")],
            self.app.log())
        self.assertEqual(2, len(self.adoptium.double.requests_for("/files/" +
                                                                  self.adoptium.name)))
        self.assertEqual(leftovers(self.app), ["Java"])

    def test_a_lock_file_that_is_a_link_is_refused(self):
        user_file = os.path.join(self.app.root, "user.txt")
        with open(user_file, "w") as f:
            f.write("the user's")
        os.symlink(user_file, self.app.path("Java.lock"))
        code, homes, err = self.finish(self.launch(5))
        self.assertTrue(self.app.log().startswith(f"Can't lock {self.app.path('Java.lock')}: "),
                        self.app.log())
        self.assertEqual([], self.adoptium.double.requests, "nothing installed without the lock")
        with open(user_file) as f:
            self.assertEqual("the user's", f.read())
        self.assertTrue(os.path.islink(self.app.path("Java.lock")))

    def installed_alone(self, code, homes, err):
        self.assertEqual((code, homes), (6, [self.app.path("Java")]), err)
        log = self.app.log().splitlines()
        self.assertFalse([line for line in log if line.startswith("Another start")], log)
        self.assertIn(f"MavroTest's own Java: Temurin {RELEASE} is in "
                      f"{self.app.path('Java')}.", log)

    def test_a_program_that_has_the_lock_open_holds_no_start(self):
        lock = self.app.path("Java.lock")
        fd = os.open(lock, os.O_RDWR | os.O_CREAT, 0o600)
        self.addCleanup(os.close, fd)
        self.installed_alone(*self.finish(self.launch(6)))
        self.assertNotIn("made anew", self.app.log())

    def test_a_lock_file_others_could_open_is_made_anew(self):
        # Each such file is open and locked by its "other user", as a
        # read-only descriptor allows; it must not hold the start.
        cases = [("readable by all", 0o644, None)]
        if os.geteuid() == 0:
            cases.append(("another user's", 0o600, 65534))
        for what, mode, owner in cases:
            with self.subTest(what):
                self.setUp()
                lock = self.app.path("Java.lock")
                with open(lock, "w"):
                    pass
                os.chmod(lock, mode)
                if owner is not None:
                    os.chown(lock, owner, owner)
                fd = os.open(lock, os.O_RDONLY)
                self.addCleanup(os.close, fd)
                fcntl.flock(fd, fcntl.LOCK_EX)
                self.installed_alone(*self.finish(self.launch(6)))
                self.assertIn(f"{lock} could be opened by other users; it is made anew.",
                              self.app.log().splitlines())
                self.assertFalse(os.path.exists(lock), "removed when the start was done")

    def test_a_waiting_start_says_so_again_each_minute(self):
        first, second, held = self.overlap()
        still = "This start still waits for the other one (1 min so far)."
        deadline = time.monotonic() + 90
        while still not in (self.app.log() or ""):
            self.assertLess(time.monotonic(), deadline, self.app.log())
            time.sleep(0.2)
        held.released.set()
        self.assertEqual(self.finish(first)[0], 3)
        self.assertEqual(self.finish(second)[0], 4)
        log = self.app.log().splitlines()
        self.assertEqual(1, len([line for line in log if line.startswith("This start still")]),
                         log)


if __name__ == "__main__":
    unittest.main()
