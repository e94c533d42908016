"""A service that installs its own Java can be stopped: the stop request is
taken while it is START_PENDING, the transfer is cancelled (a slow one and one
that stalls with no byte coming), the partial files are removed and the
service is STOPPED with exit code 0 within seconds. A service that waits for
another start's installation stays START_PENDING, and a stop ends its wait."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, InstallCase, make_zip  # noqa: E402
from java_bed import scm_tool, statuses  # noqa: E402

SERVICE = "MvtStopInstall"
STOP = 1  # SERVICE_CONTROL_STOP


class StopWhileInstalling(InstallCase):

    def install_service(self, mode, **params):
        self.write_settings("service_name=%s\nstop_timeout_secs=10\n" % SERVICE)
        self.serve(data=make_zip(os.path.join(self.work, ARCHIVE), payload=2000000))
        self.double.fail("/files/" + ARCHIVE, mode, **params)
        self.assertEqual(0, self.launch("install").code)
        self.addCleanup(self.launch, "uninstall")
        self.addCleanup(self.launch, "stop")

    def downloading(self):
        download = os.path.join(self.folder, "Java.download")
        return os.path.exists(download) and os.path.getsize(download) > 0

    def stop_within_10_seconds(self):
        asked = time.monotonic()
        self.assertEqual("ok", scm_tool("control", SERVICE, str(STOP)).output.strip(),
                         self.log())
        while True:
            status = statuses(scm_tool("query", SERVICE).output)[0]
            if status["state"] == 1:
                return status
            self.assertLess(time.monotonic() - asked, 10, (status, self.log()))
            time.sleep(0.1)

    def stop_during_download(self, ended_by, mode, **params):
        self.install_service(mode, **params)
        self.assertEqual("ok", scm_tool("start", SERVICE).output.strip())
        self.wait_until(self.downloading, "download")
        time.sleep(1)
        status = self.stop_within_10_seconds()
        self.assertEqual((0, 0), (status["win32"], status["specific"]), status)
        lines = self.launcher_lines()
        self.assertIn(ended_by, lines)
        self.assertFalse([line for line in lines if line.startswith("Java started")], lines)
        # STOPPED comes just before the process ends and lets go of its files.
        deadline = time.monotonic() + 5
        while True:
            left = [name for name in ("Java", "Java.download")
                    if os.path.exists(os.path.join(self.folder, name))]
            if not left or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertEqual([], left, lines)

    def test_stop_during_a_slow_download(self):
        # The transfer loop sees the stop between two pieces.
        self.stop_during_download("Stop requested before Java started; not starting it", "slow",
                                  bytes_per_second=100000)

    def test_stop_during_a_stalled_download(self):
        # Wine's WinHTTP lets a stalled receive end only at its timeout.
        self.stop_during_download("The start did not end within 5 seconds of the stop request; "
                                  "the launcher ends now", "stall", keep=1000, seconds=120)

    def test_waiting_for_another_start_stays_pending_and_a_stop_ends_it(self):
        self.install_service("hold", keep=1000)
        console = self.background_console()
        self.wait_until(self.downloading, "console's download")
        self.assertEqual("ok", scm_tool("start", SERVICE).output.strip())
        self.wait_until(lambda: "this start waits for it" in self.log(), "service waiting")
        seen = statuses(scm_tool("watch", SERVICE, "3000").output)
        self.assertTrue(seen and all(s["state"] == 2 for s in seen), seen)
        checkpoints = [s["checkpoint"] for s in seen]
        self.assertGreater(len(set(checkpoints)), 3, checkpoints)
        self.assertEqual((0, 0), (lambda s: (s["win32"], s["specific"]))(
            self.stop_within_10_seconds()))
        self.assertIn("Stop requested while waiting for the other start", self.launcher_lines())
        self.double._rules["/files/" + ARCHIVE].released.set()
        self.assertEqual(0, console.finish(timeout=120).code, self.log())
        self.assertTrue(os.path.isfile(os.path.join(self.java, "mavroftp-java.txt")))


if __name__ == "__main__":
    unittest.main()
