"""Two starts in one folder without a Java: the second waits for the first's
installation lock and then uses the Java the first installed, or installs one
itself when the first failed. The Adoptium double holds the first transfer,
so the overlap is forced rather than hoped for."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, RELEASE, InstallCase, make_zip  # noqa: E402

DOWNLOADING = "mavroftp-java.downloading"
WAITS = "Another start is installing or putting in place Java in %s; this start waits for it"


class TwoStarts(InstallCase):

    def overlap(self, hold, serve=True):
        """The first console holds the lock in its download (held by the
        double per `hold`), the second is seen waiting for it."""
        if serve:
            self.serve(data=make_zip(os.path.join(self.work, ARCHIVE), java_script="exit 0\n",
                                     payload=400000))
        self.double.fail("/files/" + ARCHIVE, "hold", keep=1000, **hold)
        first = self.background_console()
        download = os.path.join(self.folder, "Java.download")
        self.wait_until(lambda: os.path.exists(download) and os.path.getsize(download) > 0,
                        "held download")
        second = self.background_console()
        second.wait_for(WAITS % self.win("Java").replace("\\", "\\\\"))
        # The first transfer keeps its held answer; later ones are served whole.
        held = self.double._rules["/files/" + ARCHIVE]
        self.double.clear_failures()
        return first, second, held

    def assert_one_complete_java(self):
        self.assertTrue(os.path.isfile(os.path.join(self.java, "mavroftp-java.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.java, DOWNLOADING)))
        for name in ("Java.download",):
            self.assertFalse(os.path.exists(os.path.join(self.folder, name)), name)

    def test_second_start_uses_the_java_the_first_installed(self):
        first, second, held = self.overlap({})
        held.released.set()
        self.assertEqual(0, first.finish(timeout=120).code, self.log())
        result = second.finish(timeout=120)
        lines = self.launcher_lines()
        self.assertEqual(0, result.code, "\n".join(lines))
        installed = "MavroMFT's own Java: Temurin %s is in %s" % (RELEASE, self.win("Java"))
        self.assertEqual(1, lines.count(installed), "\n".join(lines))
        self.assertEqual(1, len(self.double.requests_for("/files/" + ARCHIVE)),
                         "downloaded once")
        self.assertIn("The other start is done with Java; this one goes on", second.output())
        self.assertEqual(2, self.java_runs(self.java))
        self.assert_one_complete_java()

    def test_second_start_installs_when_the_first_fails(self):
        # The held answer is cut after three seconds and the server refuses
        # to resume it: the first start fails while the second waits, and
        # must not take the second's folder along.
        self.double.add_file(ARCHIVE, data=self.serve(data=make_zip(
            os.path.join(self.work, ARCHIVE), java_script="exit 0\n", payload=400000)),
            ranges="refuse")
        first, second, _ = self.overlap({"seconds": 3}, serve=False)
        self.assertEqual(1, first.finish(timeout=120).code, self.log())
        self.assertIn("%s could not be downloaded: " % ARCHIVE, first.output())
        result = second.finish(timeout=120)
        lines = self.launcher_lines()
        self.assertEqual(0, result.code, "\n".join(lines))
        asked = [r["headers"].get("Range") for r in self.double.requests_for("/files/" + ARCHIVE)]
        self.assertEqual([None, "bytes=1000-", "bytes=1000-", "bytes=1000-", None], asked)
        self.assertIn("MavroMFT's own Java: Temurin %s is in %s" % (RELEASE, self.win("Java")),
                      lines)
        self.assertEqual(1, self.java_runs(self.java))
        self.assert_one_complete_java()


if __name__ == "__main__":
    unittest.main()
