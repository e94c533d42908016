"""The archive download under Wine: the disk-space check, Java.download with
the SHA-256 computed on the way, the comparison, the read-back, and that no
Java.download outlives the call on any path."""

import hashlib
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(__file__)))
import adoptium_double  # noqa: E402
from provisioning_probes import run_probe, windows_path  # noqa: E402

NAME = "OpenJDK25U-jre_x64_windows_hotspot_25.0.1_8.zip"
RELEASE = "jdk-25.0.1+8"
PRODUCT = "MavroMFT"


class Download(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.double = adoptium_double.AdoptiumDouble().start()
        cls.archive = os.urandom(1500000)
        cls.checksum = hashlib.sha256(cls.archive).hexdigest()
        for name in (NAME, "cut.zip"):
            cls.double.add_file(name, data=cls.archive)
        # Cut once more than the download is resumed.
        cls.double.fail("/files/cut.zip", "cuts", at=[400000, 500000, 600000, 700000])
        cls.double.fail("/files/missing.zip", "status", code=404)

    @classmethod
    def tearDownClass(cls):
        cls.double.stop()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="download_")
        self.download_file = os.path.join(self.folder, "Java.download")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def download(self, link, checksum=None, size=None):
        size = str(len(self.archive)) if size is None else size
        return run_probe("https_probe", "download", windows_path(self.folder), link,
                         checksum or self.checksum, size, NAME, RELEASE, "10")

    def log_lines(self):
        path = os.path.join(self.folder, "launcher.log")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as log:
            return [line.split(" [launcher] ", 1)[1] for line in log.read().splitlines()
                    if " [launcher] " in line]

    def test_archive_comes_back_in_memory(self):
        # A file of that name left by an interrupted run is replaced.
        with open(self.download_file, "wb") as stale:
            stale.write(b"left over " * 1000)
        for size in (str(len(self.archive)), ""):  # without a size the disk check is skipped
            with self.subTest(size=size):
                result = self.download(self.double.file_url(NAME), size=size)
                self.assertEqual(result["ok"], "1", result)
                self.assertEqual(result["failure"], "")
                self.assertEqual(result["archive_nbytes"], str(len(self.archive)))
                self.assertEqual(result["archive_sha256"], self.checksum)
                self.assertEqual(result["terminated"], "1")
                self.assertFalse(os.path.exists(self.download_file))
        self.assertEqual(self.log_lines(), ["Downloading %s (Temurin %s)" % (NAME, RELEASE)] * 2)

    def test_failures_leave_no_download_file(self):
        d = self.double
        other = hashlib.sha256(b"another archive").hexdigest()
        cut = d.file_url("cut.zip")
        missing = d.url("/files/missing.zip")
        cases = [
            ("checksum names another digest", d.file_url(NAME), other,
             "%s has the SHA-256 %s, Adoptium names %s: not used" % (NAME, self.checksum, other)),
            ("404", missing, None, "%s could not be downloaded: HTTP 404 for %s" % (NAME, missing)),
            ("body cut off at every try", cut, None,
             "%s could not be downloaded: the download of %s broke off: The connection with the "
             "server has been reset or terminated." % (NAME, cut)),
        ]
        for label, link, checksum, failure in cases:
            with self.subTest(case=label):
                result = self.download(link, checksum)
                self.assertEqual(result["ok"], "0", result)
                self.assertEqual(result["failure"], failure)
                self.assertEqual(result["archive_nbytes"], "0")
                self.assertFalse(os.path.exists(self.download_file))
                self.assertEqual(self.log_lines()[-1], result["failure"])

    def test_not_enough_disk_space(self):
        size = 10 ** 15
        need = size * 13 // 4194304 + 16
        before = len(self.double.requests)
        # Left by an interrupted run: it goes even though no download starts.
        with open(self.download_file, "wb") as stale:
            stale.write(b"left over " * 1000)
        result = self.download(self.double.file_url(NAME), size=str(size))
        self.assertEqual(result["ok"], "0", result)
        expected = re.escape(
            "There is not enough free disk space for Java in %s: it needs about %d MB to be "
            "downloaded and unpacked, and the drive has " % (windows_path(self.folder), need)
        ) + r"\d+" + re.escape(
            " MB free. Free some space on it (or install Java 25 or later yourself), then start "
            "%s again." % PRODUCT)
        self.assertRegex(result["failure"], "^" + expected + "$")
        free_mb = int(re.search(r"the drive has (\d+) MB free", result["failure"]).group(1))
        self.assertAlmostEqual(free_mb, shutil.disk_usage(self.folder).free >> 20, delta=64)
        self.assertEqual(len(self.double.requests), before)  # nothing was fetched
        self.assertFalse(os.path.exists(self.download_file))

    def test_download_file_cannot_be_made(self):
        os.mkdir(self.download_file)  # a folder of that name is in the way
        result = self.download(self.double.file_url(NAME))
        self.assertEqual(result["ok"], "0", result)
        path = windows_path(self.download_file)
        self.assertRegex(result["failure"], "^" + re.escape("Can't write %s: " % path) + ".+" +
                         re.escape(". %s needs to write in its own folder to download Java."
                                   % PRODUCT) + "$")
        self.assertTrue(os.path.isdir(self.download_file))


class DiskSpace(unittest.TestCase):
    def test_checked_folder_and_unknown_space(self):
        folder = tempfile.mkdtemp(prefix="disk_")
        self.addCleanup(shutil.rmtree, folder, True)
        huge = str(2 ** 50)
        cases = [
            # label, folder given, folder named, need, enough
            ("trailing backslash dropped", windows_path(folder) + "\\", windows_path(folder),
             huge, False),
            ("a drive root keeps it", "Z:\\", "Z:\\", huge, False),
            ("enough space", windows_path(folder), None, "16", True),
            ("free space unknown", windows_path(folder) + "\\does\\not\\exist", None, huge, True),
        ]
        for label, given, named, need, enough in cases:
            with self.subTest(case=label):
                result = run_probe("https_probe", "disk", given, need)
                self.assertEqual(result["ok"], "1" if enough else "0", result)
                if enough:
                    self.assertEqual(result["failure"], "")
                else:
                    self.assertTrue(result["failure"].startswith(
                        "There is not enough free disk space for Java in %s: it needs about %s "
                        "MB for the probe, and the drive has " % (named, need)), result)


if __name__ == "__main__":
    unittest.main(verbosity=2)
