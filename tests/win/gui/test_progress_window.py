"""The progress window as the user sees it: each stage's text and bar read
from the screen, its place and frame, that it cannot be closed, and that it
goes away. The stages are shown by the launcher's own code in a probe that
moves on only when the test says so."""
import os
import subprocess
import sys
import tempfile
import unittest

import gui_bed
import wine_run

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import adoptium_double  # noqa: E402
from gui_bed import escaped, fields, read_window, screenshot

FIRST = "MavroTest needs Java 21 or later, and this computer has none.\n\n"
MIB = 1048576
RELEASE = "jdk-21.0.5+11"


class ProbeCase(unittest.TestCase):
    """Runs progress_app_probe and looks at its window."""

    def setUp(self):
        gui_bed.use_display()
        self.folder = tempfile.mkdtemp(prefix="progress-")
        self.go = os.path.join(self.folder, "go")
        self.probe = None
        self.output = None

    def tearDown(self):
        if self.probe:
            gui_bed.end_program(self.probe)
        if self.output:
            self.output.close()

    def start(self, *steps):
        self.output = open(os.path.join(self.folder, "probe.out"), "w+b")
        self.probe = wine_run.start(gui_bed.tool("progress_app_probe"), wine_path(self.go), *steps,
                                    stdout=self.output, start_new_session=True)
        self.step = 0

    def next_step(self):
        """Lets the probe show its next step and waits until it has."""
        if self.step:
            open("%s.%d" % (self.go, self.step), "w").close()
        self.step += 1
        wanted = ("step %d shown" % self.step).encode()
        for _ in range(600):
            self.output.seek(0)
            if wanted in self.output.read():
                return
            if self.probe.poll() is not None:
                self.fail("the probe ended early")
            subprocess.run(["sleep", "0.05"])
        self.fail("the probe did not show step %d" % self.step)

    def expect_shown(self, text, percent=None, shot=None):
        arguments = ["progress", "10000", escaped(text)]
        if percent is not None:
            arguments.append(str(percent))
        code, lines = read_window(*arguments)
        self.assertEqual(code, 0, lines)
        if shot:
            screenshot(shot)
        return fields(lines)



class ProgressWindow(ProbeCase):
    def test_stages_in_order(self):
        self.start("asking", "download", str(3 * MIB + 5), str(10 * MIB),
                   "download", str(5 * MIB + 7), "0",
                   "download", str(15 * MIB), str(10 * MIB),
                   "unpacking", RELEASE, "checking", RELEASE, "close")
        self.next_step()
        seen = self.expect_shown(FIRST + "Asking adoptium.net for Eclipse Temurin's newest Java...",
                                 0, "progress_1_asking")
        self.assertEqual(seen["title"], "MavroTest")
        # Centred on the 1024 x 768 screen: (1024 - 500) / 2, (768 - 180) / 2.
        self.assertEqual(seen["screen"], "1024 x 768")
        self.assertEqual(seen["size"], "500 x 180 at 262,294")
        style = int(seen["style"].split()[0], 16)
        WS_CAPTION, WS_SYSMENU, WS_THICKFRAME = 0x00C00000, 0x00080000, 0x00040000
        WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x00020000, 0x00010000
        self.assertEqual(style & WS_CAPTION, WS_CAPTION)
        for absent in (WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX):
            self.assertEqual(style & absent, 0, hex(style))

        download = FIRST + "Downloading Eclipse Temurin's Java from adoptium.net: "
        self.next_step()
        seen = self.expect_shown(download + "3 of 10 MB", 30, "progress_2_download")
        width = int(seen["bar"].split()[2])
        self.assertEqual(seen["bar"], "%d of %d" % (width * 30 // 100, width))

        self.next_step()  # no Content-Length: the count alone, no bar
        seen = self.expect_shown(download + "5 MB", 0, "progress_3_download_no_length")
        self.assertTrue(seen["bar"].startswith("0 of "))

        self.next_step()  # more than announced: the bar stays full
        seen = self.expect_shown(download + "15 of 10 MB", 100, "progress_4_download_overrun")
        self.assertEqual(seen["bar"], "%d of %d" % (width, width))

        self.next_step()
        self.expect_shown(FIRST + "Unpacking Eclipse Temurin %s..." % RELEASE, 100,
                          "progress_5_unpacking")

        code, lines = read_window("close-progress")
        self.assertEqual(lines, ["still open"])
        self.assertEqual(code, 0)

        self.next_step()
        self.expect_shown(FIRST + "Checking Eclipse Temurin %s..." % RELEASE, 100,
                          "progress_6_checking")

        self.next_step()  # close
        code, lines = read_window("absent", "500")
        self.assertEqual(code, 0, lines)
        screenshot("progress_7_closed")

    def test_ampersand_and_line_breaks_drawn_as_given(self):
        self.start("text", "-1", "Tom & Jerry\\nsecond line", "text", "250", "A && B")
        self.next_step()
        seen = self.expect_shown("Tom & Jerry\nsecond line", 0, "progress_text_ampersand")
        self.assertTrue(seen["bar"].startswith("0 of "))
        self.next_step()  # a percent over 100 fills the bar exactly once
        seen = self.expect_shown("A && B", 100)
        filled, _, width = seen["bar"].split()
        self.assertEqual(filled, width)


class DownloadThroughTheClient(ProbeCase):
    """The HTTPS client itself shows the download stage while it reads a
    slowed answer, and keeps the window answering while it waits."""

    def setUp(self):
        super().setUp()
        self.double = adoptium_double.AdoptiumDouble().start()
        self.addCleanup(self.double.stop)
        self.double.add_file("jre.zip", data=os.urandom(4 * MIB))

    def download(self, **params):
        self.double.fail("/files/jre.zip", "slow", bytes_per_second=MIB, **params)
        self.start("get", self.double.file_url("jre.zip"),
                   wine_path(os.path.join(self.folder, "jre.zip")))
        self.step = 1  # the probe prints its step line only once the GET is over

    def wait_for_end(self):
        open("%s.1" % self.go, "w").close()
        self.probe.wait(timeout=60)
        self.output.seek(0)
        return self.output.read().decode()

    def test_known_length_counts_up_with_the_bar(self):
        self.download()
        download = FIRST + "Downloading Eclipse Temurin's Java from adoptium.net: "
        seen = self.expect_shown(download + "1 of 4 MB", shot="progress_client_download")
        filled, _, width = (int(x) if x.isdigit() else x for x in seen["bar"].split())
        # 1 MiB and less than 2 of 4: a quarter to a half of the bar
        self.assertGreaterEqual(filled, width * 25 // 100)
        self.assertLess(filled, width * 50 // 100)
        code, lines = read_window("close-progress")  # answered while the GET waits
        self.assertEqual(lines, ["still open"])
        self.expect_shown(download + "3 of 4 MB")
        self.assertIn("get ok %d" % (4 * MIB), self.wait_for_end())

    def test_unknown_length_counts_without_a_bar(self):
        self.download(no_length=1)
        seen = self.expect_shown(
            FIRST + "Downloading Eclipse Temurin's Java from adoptium.net: 2 MB",
            shot="progress_client_download_no_length")
        self.assertTrue(seen["bar"].startswith("0 of "))
        self.assertIn("get ok %d" % (4 * MIB), self.wait_for_end())


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


if __name__ == "__main__":
    unittest.main()
