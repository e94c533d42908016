"""A service start that waits for the own Java folder to be let go: while the
staged swap retries its move, the service stays START_PENDING with rising
checkpoints, and it runs on the new Java once the folder can move.

On Windows a Java still running from the folder blocks the move; Wine moves
such folders, so the test makes the folder immutable (chattr +i) instead.
"""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from java_bed import scm_tool, statuses, wait_for_state  # noqa: E402
from wine_run import TOOLS, LauncherCase  # noqa: E402

SERVICE = "MvtSwapWait"


class SwapWaitsInService(LauncherCase):

    def make_java(self, name, marker):
        bin_folder = os.path.join(self.folder, name, "bin")
        os.makedirs(bin_folder)
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"),
                        os.path.join(bin_folder, "java.exe"))
        with open(os.path.join(bin_folder, "java_double.txt"), "w") as f:
            f.write("wait_stdin\nexit 0\n")
        with open(os.path.join(self.folder, name, "mavroftp-java.txt"), "w") as f:
            f.write(marker)

    def immutable(self, path, on):
        subprocess.run(["chattr", "+i" if on else "-i", path], check=True)

    def log(self):
        with open(os.path.join(self.folder, "wrapper.log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def test_start_pending_beats_while_the_move_waits(self):
        self.write_settings("service_name=%s\nstop_timeout_secs=10\n" % SERVICE)
        with open(os.path.join(self.folder, "MavroLauncher.jar"), "wb") as f:
            f.write(b"PK launcher jar")
        self.make_java("Java", "release=jdk-21+35\n")
        self.make_java("Java.new", "release=jdk-25+36\nready=1\n")
        java = os.path.join(self.folder, "Java")

        self.assertEqual(0, self.launch("install").code)
        self.addCleanup(self.launch, "uninstall")
        self.immutable(java, True)
        self.addCleanup(self.immutable, java, False)

        self.assertEqual("ok", scm_tool("start", SERVICE).output.strip())
        seen = statuses(scm_tool("watch", SERVICE, "6000").output)
        pending = [s for s in seen if s["state"] == 2]
        self.assertEqual(pending, seen, "the service left START_PENDING while Java was held")
        checkpoints = [s["checkpoint"] for s in pending]
        self.assertEqual(sorted(checkpoints), checkpoints)
        # One heartbeat a second, each with the long wait hint.
        self.assertGreaterEqual(len(set(checkpoints)), 4, checkpoints)
        self.assertTrue(all(s["waithint"] == 60000 for s in pending if s["checkpoint"] > 1),
                        pending)

        self.immutable(java, False)
        wait_for_state(self, SERVICE, 4, 40, self.log)
        self.assertIn("[launcher] MavroMFT's own Java: Temurin jdk-25+36 is put in place "
                      "(before it: jdk-21+35)\r\n", self.log())
        with open(os.path.join(self.folder, "Java.swap")) as f:
            self.assertEqual("jdk-21+35 jdk-25+36 1\n", f.read())

        self.assertEqual(0, self.launch("stop").code)


if __name__ == "__main__":
    unittest.main()
