"""The first start of the service without Java: the installation runs while
the service is START_PENDING, heartbeats keep coming during a slowed download,
and RUNNING follows the start of Java on the own Java."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, RELEASE, InstallCase, make_zip  # noqa: E402
from java_bed import scm_tool, statuses, wait_for_state  # noqa: E402

SERVICE = "MvtOwnJavaInstall"


class ServiceFirstStart(InstallCase):

    def test_heartbeats_during_the_download_then_running_on_the_own_java(self):
        self.write_settings("service_name=%s\nstop_timeout_secs=10\n" % SERVICE)
        path = os.path.join(self.work, ARCHIVE)
        self.serve(data=make_zip(path, java_script="out up\nwait_stdin\nexit 0\n",
                                 payload=1500000))
        # About 15 seconds for the archive.
        self.double.fail("/files/" + ARCHIVE, "slow", bytes_per_second=100000)

        self.assertEqual(0, self.launch("install").code)
        self.addCleanup(self.launch, "uninstall")
        self.addCleanup(self.launch, "stop")
        self.assertEqual("ok", scm_tool("start", SERVICE).output.strip())
        seen = statuses(scm_tool("watch", SERVICE, "30000", timeout=90).output)

        pending = [s for s in seen if s["state"] == 2]
        running = [s for s in seen if s["state"] == 4]
        summary = sorted({(s["state"], s["checkpoint"]) for s in seen})
        self.assertTrue(pending and running, (summary, self.log()))
        first_running = seen.index(running[0])
        self.assertEqual(pending, seen[:first_running], "START_PENDING until RUNNING")
        checkpoints = [s["checkpoint"] for s in pending]
        self.assertEqual(sorted(checkpoints), checkpoints)
        # One heartbeat every 5 s of the transfer, besides those of the steps.
        self.assertGreaterEqual(len(set(checkpoints)), 4, checkpoints)
        self.assertGreaterEqual(len(pending) * 0.1, 12, "pending through the download")

        lines = self.launcher_lines()
        installed = "MavroMFT's own Java: Temurin %s is in %s" % (RELEASE, self.win("Java"))
        self.assertIn(installed, lines)
        started = [i for i, line in enumerate(lines) if line.startswith("Java started, pid ")]
        self.assertTrue(started, lines)
        self.assertGreater(started[0], lines.index(installed))
        self.assertTrue(os.path.isfile(os.path.join(self.java, "mavroftp-java.txt")))
        self.assertEqual(1, self.java_runs(self.java))

        self.assertEqual(0, self.launch("stop").code)
        wait_for_state(self, SERVICE, 1, 30)


if __name__ == "__main__":
    unittest.main()
