"""The real service_launcher (its test-key build) installs its own Java over
a connection that the Adoptium double cuts at random points: the download is
resumed where each cut fell, with the pauses of 1, 2 and 4 s, and what is
installed is the archive served, byte for byte. The seed is printed and
LAUNCHER_RESUME_SEED repeats a run."""
import hashlib
import os
import random
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, RELEASE, TOP, InstallCase, make_zip  # noqa: E402

SEED = int(os.environ.get("LAUNCHER_RESUME_SEED") or random.SystemRandom().randrange(1 << 32))
print("cut points seeded with LAUNCHER_RESUME_SEED=%d" % SEED, file=sys.stderr, flush=True)


class ResumedInstall(InstallCase):

    def assert_installed_byte_for_byte(self, data):
        with open(os.path.join(self.java, "mavroftp-java.txt"), encoding="utf-8") as f:
            self.assertIn("archive_sha256=" + hashlib.sha256(data).hexdigest() + "\n", f.read())
        path = os.path.join(self.work, "served.zip")
        with open(path, "wb") as f:
            f.write(data)
        with zipfile.ZipFile(path) as archive:
            files = [i for i in archive.infolist() if not i.is_dir()]
            self.assertGreater(len(files), 10)
            for info in files:
                installed = os.path.join(self.java, *info.filename[len(TOP) + 1:].split("/"))
                with open(installed, "rb") as f:
                    self.assertTrue(f.read() == archive.read(info), info.filename + " differs")

    def ranges_asked(self):
        return [r["headers"].get("Range") for r in self.double.requests_for("/files/" + ARCHIVE)]

    def install(self, ranges, cuts):
        data = self.serve(data=make_zip(os.path.join(self.work, ARCHIVE), payload=2000000))
        self.double.add_file(ARCHIVE, data=data, ranges=ranges)
        points = sorted(random.Random(SEED).sample(range(1, len(data)), cuts))
        self.double.fail("/files/" + ARCHIVE, "cuts", at=points)
        result = self.console()
        lines = self.launcher_lines()
        self.assertEqual(0, result.code, "seed %d\n%s" % (SEED, "\n".join(lines)))
        self.assert_installed_byte_for_byte(data)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Java.download")))
        self.assertIn("MavroMFT's own Java: Temurin %s is in %s" % (RELEASE, self.win("Java")),
                      lines)
        return points, lines

    def test_cuts_at_random_points_are_resumed(self):
        points, lines = self.install("honour", 3)
        self.assertEqual(self.ranges_asked(), [None] + ["bytes=%d-" % p for p in points])
        url = self.double.file_url(ARCHIVE)
        self.assertEqual([line for line in lines if line.startswith("Resuming")], [
            "Resuming in %d ms from byte %d (try %d of 3): the download of %s broke off: The "
            "connection with the server has been reset or terminated." % (1000 << i, p, i + 1, url)
            for i, p in enumerate(points)], "seed %d" % SEED)

    def test_a_server_that_ignores_range_is_downloaded_again(self):
        points, lines = self.install("ignore", 1)
        self.assertEqual(self.ranges_asked(), [None, "bytes=%d-" % points[0], None])
        self.assertIn("Downloading again from the start: %s did not send the rest from byte %d "
                      "(HTTP 200, no Content-Range)" % (self.double.file_url(ARCHIVE), points[0]),
                      lines)


if __name__ == "__main__":
    unittest.main(verbosity=2)
