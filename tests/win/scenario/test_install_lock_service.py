"""The service and another program that has Java.lock open: whatever that
program shares, the service comes up on the own Java that is there instead of
staying START_PENDING."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from java_bed import scm_tool, wait_for_state  # noqa: E402
from wine_run import TOOLS, LauncherCase, start  # noqa: E402

SERVICE = "MvtLockHeld"
RUNNING = 4


class ServiceBesideAnOpenLock(LauncherCase):

    def setUp(self):
        super().setUp()
        self.write_settings("service_name=%s\nstop_timeout_secs=10\n" % SERVICE)
        with open(os.path.join(self.folder, "MavroLauncher.jar"), "wb") as f:
            f.write(b"PK launcher jar")
        bin_folder = os.path.join(self.folder, "Java", "bin")
        os.makedirs(bin_folder)
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"),
                        os.path.join(bin_folder, "java.exe"))
        with open(os.path.join(bin_folder, "java_double.txt"), "w") as f:
            f.write("wait_stdin\nexit 0\n")
        with open(os.path.join(self.folder, "Java", "mavroftp-java.txt"), "w") as f:
            f.write("release=jdk-25+36\n")
        open(os.path.join(self.folder, "Java.lock"), "w").close()

    def log(self):
        try:
            with open(os.path.join(self.folder, "wrapper.log"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def test_the_service_runs_whatever_the_other_program_shares(self):
        for share in ("r", "-"):
            with self.subTest(share=share):
                holder = start(os.path.join(TOOLS, "hold_file.exe"), self.win("Java.lock"),
                               "300000", share, stdout=subprocess.PIPE)
                self.addCleanup(holder.stdout.close)
                self.addCleanup(lambda: holder.errors.show(holder.wait()))
                self.addCleanup(holder.kill)
                self.assertEqual(b"held", holder.stdout.readline().strip())

                self.assertEqual(0, self.launch("install").code)
                self.addCleanup(self.launch, "uninstall")
                self.assertEqual("ok", scm_tool("start", SERVICE).output.strip())
                wait_for_state(self, SERVICE, RUNNING, 40, self.log)
                self.assertNotIn("this start waits for it", self.log())
                self.assertEqual(0, self.launch("stop").code)
                self.assertEqual(0, self.launch("uninstall").code)
                holder.kill()
                holder.wait()


if __name__ == "__main__":
    unittest.main()
