"""The double-click start on a computer without Java: the test build of
gui_launcher (it trusts the GnuPG test key) provisions an own Java from the
Adoptium double, slowed so that each stage stays on the screen; the stages
are read from the screen in their order, the window is gone while Java runs.
Without Adoptium the first message box explains it."""
import os
import re
import shutil
import socket
import sys
import time
import unittest

import gui_bed
from gui_bed import escaped, fields, read_window, screenshot, unescaped

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenario"))
from install_bed import RELEASE, InstallCase, make_zip  # noqa: E402

FIRST = "MavroTest needs Java 21 or later, and this computer has none.\n\n"
MIB = 1048576
START_MS = 40000  # Wine's service dispatcher waits 10 s before a user start goes on
RELEASES_PATH = "/v3/info/available_releases"


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ApplicationProvisioning(InstallCase):
    program = "gui_launcher.exe"
    program_source = "gui_launcher_testkey.exe"

    def setUp(self):
        gui_bed.use_display()
        super().setUp()
        self.write_settings("jar=MavroLauncher.jar\n")
        self.launcher = None
        self.addCleanup(self.end_launcher)

    def end_launcher(self):
        if self.launcher:
            gui_bed.end_program(self.launcher)

    def double_click(self):
        self.launcher = gui_bed.double_click(self.exe, self.folder)

    def expect_stage(self, text, shot, percent=None, timeout_ms=START_MS):
        arguments = ["progress", str(timeout_ms), escaped(text)]
        if percent is not None:
            arguments.append(str(percent))
        code, lines = read_window(*arguments, timeout=timeout_ms / 1000 + 30)
        self.assertEqual(code, 0, "%s\n%s" % (lines, self.log_text()))
        screenshot(shot)
        return fields(lines)

    def log_text(self):
        try:
            with open(os.path.join(self.folder, "logs", "mavrotest_launcher.log"), "rb") as f:
                return f.read().decode("utf-8", errors="replace")
        except FileNotFoundError:
            return ""

    def read_first_box(self, shot):
        code, lines = read_window("box", str(START_MS), "MavroTest", timeout=START_MS / 1000 + 30)
        self.assertEqual(code, 0, "%s\n%s" % (lines, self.log_text()))
        screenshot(shot)
        seen = fields(lines)
        self.assertEqual((seen["buttons"], seen["icon"]), ("OK", "error"))
        return unescaped(seen["text"])

    def expect_first_box(self, failure_pattern, shot):
        text = self.read_first_box(shot)
        log_path = self.win("logs", "mavrotest_launcher.log")
        found = re.fullmatch(
            re.escape("MavroTest could not start: this computer has no Java 21 or later, and "
                      "one could not be downloaded.\n\n") + "(.*)" +
            re.escape("\n\nInstall Java 25 or later, or put one in the Java folder next to this "
                      "program. Details are in %s." % log_path), text, re.S)
        self.assertIsNotNone(found, text)
        self.assertRegex(found.group(1), failure_pattern)
        # The failure is the one provisioning logged.
        self.assertIn("[launcher] %s\r\n" % found.group(1), self.log_text())
        code, lines = read_window("press", "MavroTest")
        self.assertEqual(code, 0, lines)
        self.assertEqual(self.launcher.wait(timeout=60), 1)

    def test_stages_in_order_then_java_without_a_window(self):
        archive = os.path.join(self.work, "jre.zip")
        # Random bytes do not shrink: the archive is about 3 MiB. Many small
        # files keep the unpacking stage on the screen for a while.
        data = make_zip(archive, payload=3 * MIB, files=1500, javaw=True,
                        java_script="version: sleep 3000\nout MavroTest runs\nsleep 3000\n")
        self.assertEqual(len(data) >> 20, 3)
        self.serve(data=data, name="jre.zip")
        self.double.fail(RELEASES_PATH, "slow", bytes_per_second=100)
        self.double.fail("/files/jre.zip", "slow", bytes_per_second=MIB)
        self.double_click()

        seen = self.expect_stage(FIRST + "Asking adoptium.net for Eclipse Temurin's newest Java...",
                                 "provisioning_1_asking", percent=0)
        self.assertEqual(seen["title"], "MavroTest")
        download = FIRST + "Downloading Eclipse Temurin's Java from adoptium.net: "
        seen = self.expect_stage(download + "1 of 3 MB", "provisioning_2_downloading")
        filled, _, width = (int(x) if x.isdigit() else x for x in seen["bar"].split())
        # 1 MiB and less than 2 of the archive's size
        self.assertGreaterEqual(filled, width * (MIB * 100 // len(data)) // 100)
        self.assertLessEqual(filled, width * (2 * MIB * 100 // len(data)) // 100)
        self.expect_stage(FIRST + "Unpacking Eclipse Temurin %s..." % RELEASE,
                          "provisioning_3_unpacking", percent=100)
        self.expect_stage(FIRST + "Checking Eclipse Temurin %s..." % RELEASE,
                          "provisioning_4_checking", percent=100)

        # The -version probe of the checking stage is not counted as a run.
        deadline = time.monotonic() + 30
        while self.java_runs(self.java) == 0 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.java_runs(self.java), 1, self.log_text())
        code, lines = read_window("absent", "1500")  # while Java runs
        self.assertEqual(code, 0, lines)
        screenshot("provisioning_5_java_runs")
        self.assertEqual(self.launcher.wait(timeout=60), 0)

        with open(os.path.join(self.java, "bin", "java_double.args"), encoding="utf-8") as f:
            command = [line for line in f.read().splitlines() if " -version" not in line]
        self.assertEqual(len(command), 1, command)
        self.assertTrue(command[0].startswith('"%s" ' % self.win("Java", "bin", "javaw.exe")))
        self.assertNotIn("-Dmavromft.launcher=1.0", command[0])
        log = self.log_text()
        self.assertIn("MavroTest runs", log)
        # Java ran a copy of the launcher jar, removed once Java ended.
        self.assertIn(self.win("backup", "_tmp", "MavroLauncher-"), command[0])
        self.assertEqual(os.listdir(os.path.join(self.folder, "backup", "_tmp")), [])
        self.assertIn("[launcher] MavroMFT's own Java: Temurin %s is in %s\r\n"
                      % (RELEASE, self.win("Java")), log)

    def test_api_unreachable(self):
        api = "http://127.0.0.1:%d/v3/" % closed_port()
        self.write_policy("api=%s\n" % api)
        self.double_click()
        # The box names the cause, as the user needs it.
        self.expect_first_box(
            re.escape("Adoptium could not be asked for Temurin's newest release (%sinfo/"
                      "available_releases: The connection to the server failed.). Is %s "
                      "reachable from this computer?" % (api, api)),
            "box_no_java_api_unreachable")

    def test_asking_stage_then_the_first_box(self):
        self.serve()
        self.double.fail(RELEASES_PATH, "slow", bytes_per_second=100)
        self.double.fail("/v3/assets/latest/25/hotspot", "status", code=404)
        self.double_click()
        self.expect_stage(FIRST + "Asking adoptium.net for Eclipse Temurin's newest Java...",
                          "provisioning_asking_before_failure", percent=0)
        self.expect_first_box(re.escape("Adoptium has no Temurin JRE 25 for Windows x64: HTTP 404 "
                                        "for %sassets/latest/25/hotspot?" % self.double.api_base)
                              + r".+", "box_no_java_no_release")
        self.assertFalse(os.path.exists(self.java))

if __name__ == "__main__":
    unittest.main()
