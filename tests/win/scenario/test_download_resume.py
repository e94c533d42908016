"""The archive download that the connection breaks under: it is taken up again
with a Range request where its bytes end, up to three tries with a growing
pause, and the file that comes out is checked byte for byte and by the
SHA-256 as a whole one is. A server that ignores Range, or sends another part,
has the download begun anew. The cut points are random; the seed is printed
and LAUNCHER_RESUME_SEED repeats a run."""

import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(__file__)))
import adoptium_double  # noqa: E402
from provisioning_probes import run_probe, tool_path, windows_path  # noqa: E402

NAME = "OpenJDK25U-jre_x64_windows_hotspot_25.0.1_8.zip"
RELEASE = "jdk-25.0.1+8"
SIZE = 1500000
PAUSE_MS = 20  # the probe's first pause; the launcher's is 1000 ms
CUT = "The connection with the server has been reset or terminated."

SEED = int(os.environ.get("LAUNCHER_RESUME_SEED") or random.SystemRandom().randrange(1 << 32))
print("cut points seeded with LAUNCHER_RESUME_SEED=%d" % SEED, file=sys.stderr, flush=True)


def cut_points(rng, count, size=SIZE):
    return sorted(rng.sample(range(1, size), count))


class Resume(unittest.TestCase):
    def setUp(self):
        self.double = adoptium_double.AdoptiumDouble().start()
        self.addCleanup(self.double.stop)
        self.archive = os.urandom(SIZE)
        self.folder = tempfile.mkdtemp(prefix="download_resume_")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.out = os.path.join(self.folder, "archive.out")

    def serve(self, name, ranges="honour", data=None):
        self.double.add_file(name, data=data or self.archive, ranges=ranges)
        return self.double.file_url(name)

    def download(self, link, *extra, pause_ms=PAUSE_MS):
        return run_probe("https_probe", "download", windows_path(self.folder), link,
                         hashlib.sha256(self.archive).hexdigest(), str(SIZE), NAME, RELEASE,
                         pause_ms, *extra)

    def log_lines_so_far(self):
        if not os.path.exists(os.path.join(self.folder, "launcher.log")):
            return []
        return self.log_lines()

    def log_lines(self):
        with open(os.path.join(self.folder, "launcher.log"), encoding="utf-8") as log:
            return [line.split(" [launcher] ", 1)[1] for line in log.read().splitlines()
                    if " [launcher] " in line]

    def ranges_asked(self, name):
        return [r["headers"].get("Range") for r in self.double.requests_for("/files/" + name)]

    def assert_whole(self, result):
        self.assertEqual(result["ok"], "1", result)
        self.assertEqual(result["failure"], "")
        with open(self.out, "rb") as f:
            self.assertTrue(f.read() == self.archive, "the archive differs from the one served")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Java.download")))

    def test_random_cuts_are_resumed_where_they_fell(self):
        rng = random.Random(SEED)
        for count in (1, 2, 3):
            with self.subTest(cuts=count, seed=SEED):
                name = "cuts%d.zip" % count
                url = self.serve(name)
                points = cut_points(rng, count)
                self.double.fail("/files/" + name, "cuts", at=points)
                result = self.download(url, "120000", windows_path(self.out))
                self.assert_whole(result)
                self.assertEqual(self.ranges_asked(name),
                                 [None] + ["bytes=%d-" % p for p in points])
                resumed = [line for line in self.log_lines() if line.startswith("Resuming")]
                self.assertEqual(resumed[-count:], [
                    "Resuming in %d ms from byte %d (try %d of 3): the download of %s broke off: "
                    "%s" % (PAUSE_MS << i, p, i + 1, url, CUT) for i, p in enumerate(points)])
                os.remove(os.path.join(self.folder, "launcher.log"))

    def test_a_fourth_cut_ends_the_download(self):
        name = "cuts4.zip"
        url = self.serve(name)
        points = cut_points(random.Random(SEED + 1), 4)
        self.double.fail("/files/" + name, "cuts", at=points)
        result = self.download(url)
        self.assertEqual(result["ok"], "0", result)
        self.assertEqual(result["failure"], "%s could not be downloaded: the download of %s broke "
                         "off: %s" % (NAME, url, CUT))
        self.assertEqual(self.ranges_asked(name), [None] + ["bytes=%d-" % p for p in points[:3]])
        self.assertEqual([re.sub(r" from byte \d+", "", line) for line in self.log_lines()
                          if line.startswith("Resuming")],
                         ["Resuming in %d ms (try %d of 3): the download of %s broke off: %s"
                          % (PAUSE_MS << i, i + 1, url, CUT) for i in range(3)])
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Java.download")))

    def test_a_stall_past_the_receive_timeout_is_a_failed_try(self):
        name = "stall.zip"
        url = self.serve(name)
        keep = random.Random(SEED + 2).randrange(1, SIZE)
        self.double.fail("/files/" + name, "stall", keep=keep, seconds=60)
        result = self.download(url, "2000", windows_path(self.out))
        self.assert_whole(result)
        self.assertEqual(self.ranges_asked(name), [None, "bytes=%d-" % keep])
        resumed = [line for line in self.log_lines() if line.startswith("Resuming")]
        self.assertEqual(len(resumed), 1, resumed)
        self.assertRegex(resumed[0], "^" + re.escape(
            "Resuming in %d ms from byte %d (try 1 of 3): the download of %s broke off: "
            % (PAUSE_MS, keep, url)) + r"(The request has|Connection) timed out\.$")

    def test_a_server_that_does_not_continue_is_downloaded_from_the_start(self):
        rng = random.Random(SEED + 3)
        cases = [
            # ranges, the status and Content-Range of the answer to the Range request
            ("ignore", "HTTP 200, no Content-Range"),
            ("shift", "HTTP 206, bytes %d-%d/%d"),
        ]
        for ranges, answered in cases:
            with self.subTest(ranges=ranges, seed=SEED):
                name = ranges + ".zip"
                url = self.serve(name, ranges=ranges)
                point = rng.randrange(1001, SIZE)
                self.double.fail("/files/" + name, "cuts", at=[point])
                result = self.download(url, "120000", windows_path(self.out))
                self.assert_whole(result)
                # The whole again, without a Range: the bytes kept are dropped.
                self.assertEqual(self.ranges_asked(name), [None, "bytes=%d-" % point, None])
                if "%d" in answered:
                    answered = answered % (point - 1000, SIZE - 1, SIZE)
                self.assertIn("Downloading again from the start: %s did not send the rest from "
                              "byte %d (%s)" % (url, point, answered), self.log_lines())
                os.remove(os.path.join(self.folder, "launcher.log"))

    def test_first_get_without_an_answer_is_not_tried_again(self):
        url = self.double.url("/files/missing.zip")
        self.double.fail("/files/missing.zip", "status", code=503)
        result = self.download(url)
        self.assertEqual(result["ok"], "0", result)
        self.assertEqual(result["failure"],
                         "%s could not be downloaded: HTTP 503 for %s" % (NAME, url))
        self.assertEqual(len(self.double.requests_for("/files/missing.zip")), 1)

    def test_a_stop_ends_the_pause(self):
        name = "stop.zip"
        url = self.serve(name)
        self.double.fail("/files/" + name, "cuts", at=[SIZE // 3])
        # A pause of ten minutes, which only the cancel can end within the timeout.
        probe = subprocess.Popen(
            ["wine", tool_path("https_probe"), "download", windows_path(self.folder), url,
             hashlib.sha256(self.archive).hexdigest(), str(SIZE), NAME, RELEASE, "600000"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(probe.wait)
        self.addCleanup(lambda: probe.poll() is None and probe.kill())
        deadline = time.monotonic() + 60
        while not any(line.startswith("Resuming in") for line in self.log_lines_so_far()):
            self.assertLess(time.monotonic(), deadline, "the pause never began")
            time.sleep(0.05)
        output, _ = probe.communicate(b"stop\n", timeout=60)
        answer = dict(line.partition("=")[::2] for line in output.decode().splitlines())
        self.assertEqual(answer["ok"], "0", answer)
        self.assertEqual(answer["failure"],
                         "%s could not be downloaded: the download of %s was stopped" % (NAME, url))
        self.assertEqual(self.ranges_asked(name), [None])
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Java.download")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
