"""A disk that fills up: the app folder on a small tmpfs inside the test's
mount namespace. The free space is checked before the download and before
the unpacking, and a step that fails on a full disk names its cause: curl's
exit code and message, tar's exit code and message, and then the full drive in
the words of the check before."""
import gzip
import os
import re
import shutil
import subprocess
import unittest

import provbed
from provbed import RELEASE, leftovers

macbed = provbed.macbed
App = macbed.App
MB = 1048576


def gzip_isize(path):
    with open(path, "rb") as f:
        f.seek(-4, os.SEEK_END)
        return int.from_bytes(f.read(4), "little")


class FullDisk(provbed.AdoptiumCase):
    def setUp(self):
        self.adoptium.double.clear_failures()
        self.adoptium.double.requests.clear()
        self.archive_nbytes = os.path.getsize(self.adoptium.archive)

    def small_app(self, free_nbytes):
        """An app whose folder is a tmpfs with about `free_nbytes` left once
        the app is in it."""
        app = App(where="small")
        self.addCleanup(app.cleanup)
        provbed.use_test_key(app)
        app.policy(f"api={self.adoptium.api}\n")
        staging = app.folder + ".staging"
        shutil.move(app.folder, staging)
        os.makedirs(app.folder)
        used = sum(os.path.getsize(os.path.join(d, n)) for d, _, names in os.walk(staging)
                   for n in names)
        size = used + free_nbytes + 64 * 1024
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", app.folder],
                       check=True)
        self.addCleanup(subprocess.run, ["umount", app.folder], check=False)
        for name in os.listdir(staging):
            source = os.path.join(staging, name)
            target = os.path.join(app.folder, name)
            if os.path.isdir(source):
                shutil.copytree(source, target, symlinks=True)
            else:
                shutil.copy2(source, target)
        return app

    def package(self, size=None):
        self.adoptium.double.set_package(self.adoptium.name, release_name=RELEASE, size=size)
        self.addCleanup(self.adoptium.double.set_package, self.adoptium.name,
                        release_name=RELEASE)

    def run_app(self, app):
        r = app.run(env={"PROBE_EXIT": "9"})
        return r, (app.log() or "").splitlines()

    def shortage(self, lines):
        found = [re.fullmatch(r"There is not enough free disk space for Java in (.*): it needs "
                              r"about (\d+) MB (.*), and the drive has (\d+) MB free\. Free some "
                              r"space on it \(or install Java 25 or later yourself\), then open "
                              r"MavroTest again\.", line) for line in lines]
        found = [f for f in found if f]
        self.assertEqual(1, len(found), lines)
        return found[0].groups()

    def test_too_little_space_for_the_download_is_said_before_it(self):
        self.package()
        app = self.small_app(self.archive_nbytes + 4 * MB)
        r, lines = self.run_app(app)
        folder, need, purpose, free = self.shortage(lines)
        self.assertEqual((folder, purpose), (app.folder, "to be downloaded and unpacked"))
        self.assertEqual(int(need), self.archive_nbytes * 13 // (4 * MB) + 16)
        self.assertLess(int(free), int(need))
        self.assertEqual([], self.adoptium.double.requests_for("/files/" + self.adoptium.name))
        self.assertEqual(leftovers(app), [])

    def test_too_little_space_for_the_unpacking_is_said_before_it(self):
        self.package(size="")  # no size named: the first check is left out
        app = self.small_app(self.archive_nbytes + 4 * MB)
        r, lines = self.run_app(app)
        folder, need, purpose, free = self.shortage(lines)
        self.assertEqual((folder, purpose), (app.folder, "unpacked"))
        self.assertEqual(int(need), gzip_isize(self.adoptium.archive) // MB + 16)
        self.assertEqual(leftovers(app), [])

    def test_a_download_that_fills_the_disk_names_curls_cause(self):
        self.package(size="")
        app = self.small_app(self.archive_nbytes // 2)
        r, lines = self.run_app(app)
        self.assertIn(f"{self.adoptium.name} could not be downloaded (curl exited with 23: "
                      f"curl: (23) Failure writing output to destination).", lines)
        # The full drive is named as such, after curl's cause.
        folder, need, purpose, free = self.shortage(lines)
        self.assertEqual((folder, purpose), (app.folder, "to be downloaded and unpacked"))
        self.assertLess(int(free), int(need))
        self.assertEqual(leftovers(app), [])

    def test_an_unpacking_that_fills_the_disk_names_tars_cause(self):
        # The size in a gzip trailer is that of its last member: an empty one
        # after the archive makes the estimate too small, as a lying archive
        # could, so that tar itself runs into the full disk.
        unpacked = gzip_isize(self.adoptium.archive)
        free = self.archive_nbytes + 17 * MB
        if unpacked < 20 * MB:
            self.skipTest("the test archive unpacks to too little to fill 17 MB")
        with open(self.adoptium.archive, "rb") as f:
            data = f.read() + gzip.compress(b"")
        name = "two-members.tar.gz"
        path = os.path.join(self.files, name)
        with open(path, "wb") as f:
            f.write(data)
        self.adoptium.double.add_file(name, data=data)
        self.adoptium.double.add_file(name + ".sig", data=self.signer.sign(path))
        self.adoptium.double.set_package(name, release_name=RELEASE, size="")
        self.addCleanup(self.adoptium.double.set_package, self.adoptium.name,
                        release_name=RELEASE)
        app = self.small_app(free)
        r, lines = self.run_app(app)
        # GNU tar's first line on a full disk: "tar: <file>: Wrote only <n> of <m> bytes".
        failed = [line for line in lines if re.fullmatch(
            re.escape(f"{name} could not be unpacked, or its java does not run (tar exited with "
                      f"2: tar: ") + r".*: (Wrote only \d+ of \d+ bytes|Cannot write: No space "
                                     r"left on device)\)\.", line)]
        self.assertEqual(1, len(failed), lines)
        folder, need, purpose, free = self.shortage(lines)
        self.assertEqual((folder, purpose), (app.folder, "unpacked"))
        self.assertLess(int(free), int(need))
        self.assertEqual(leftovers(app), [])


if __name__ == "__main__":
    unittest.main()
