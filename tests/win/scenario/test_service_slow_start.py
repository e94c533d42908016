"""A service whose preparation is slow stays START_PENDING with rising
checkpoints until Java runs: here a staged Java waits while the Java in use
cannot be moved aside (an immutable folder), which the swap retries for
about 30 seconds."""
import os
import shutil
import subprocess
import threading
import unittest

from java_bed import scm_tool, statuses
from test_service_lifecycle import ServiceCase, status_of
from wine_run import TOOLS


@unittest.skipUnless(shutil.which("chattr") and os.geteuid() == 0, "needs chattr as root")
class SlowStart(ServiceCase):
    service = "MvtSlowStart"

    def test_start_pending_with_rising_checkpoints_until_java_runs(self):
        self.write_settings("service_name=%s\n" % self.service)  # own Java, default jar
        own_bin = os.path.join(self.folder, "Java", "bin")
        os.makedirs(own_bin)
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"), os.path.join(own_bin, "java.exe"))
        with open(os.path.join(own_bin, "java_double.txt"), "w") as f:
            f.write("out up\nwait_stdin\nexit 0\n")
        staged = os.path.join(self.folder, "Java.new")
        os.makedirs(staged)
        with open(os.path.join(staged, "mavroftp-java.txt"), "w") as f:
            f.write("ready=1\nrelease=jdk-21.0.9+10\n")
        with open(os.path.join(self.folder, "MavroLauncher.jar"), "wb") as f:
            f.write(b"PK\x05\x06" + bytes(18))
        java = os.path.join(self.folder, "Java")
        subprocess.run(["chattr", "+i", java], check=True)
        self.addCleanup(subprocess.run, ["chattr", "-i", java])

        self.assertEqual(0, self.command("install").code)
        outcome = {}
        starter = threading.Thread(target=lambda: outcome.update(result=self.command("start")))
        starter.start()
        watched = statuses(scm_tool("watch", self.service, "12000", timeout=60).output)
        starter.join(120)
        result = outcome["result"]
        self.assertEqual(0, result.code, result)
        self.assertRegex(result.lines[0], r"^%s started \(pid \d+\)\.$" % self.service)

        pending = [s for s in watched if s["state"] == 2]
        checkpoints = [s["checkpoint"] for s in pending]
        self.assertEqual(sorted(checkpoints), checkpoints)
        self.assertGreaterEqual(len(set(checkpoints)), 8, checkpoints)
        self.assertTrue(all(s["waithint"] == 60000 for s in pending if s["checkpoint"] > 1),
                        pending)
        self.assertEqual(4, status_of(self.service)["state"])
        log = self.launcher_lines()
        self.assertTrue(any(line.startswith("MavroMFT's new Java (Temurin jdk-21.0.9+10) waits: ")
                            for line in log), log)
        self.assertTrue(any(line.startswith("Java started, pid ") for line in log), log)


if __name__ == "__main__":
    unittest.main()
