"""A service that installs its own Java can be stopped: the stop request is
taken while it is START_PENDING, the transfer is cancelled (a slow one and one
that stalls with no byte coming), the partial files are removed and the
service is STOPPED with exit code 0 within seconds."""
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

    def stop_during_download(self, ended_by, mode, **params):
        self.write_settings("service_name=%s\nstop_timeout_secs=10\n" % SERVICE)
        self.serve(data=make_zip(os.path.join(self.work, ARCHIVE), payload=2000000))
        self.double.fail("/files/" + ARCHIVE, mode, **params)
        self.assertEqual(0, self.launch("install").code)
        self.addCleanup(self.launch, "uninstall")
        self.addCleanup(self.launch, "stop")
        self.assertEqual("ok", scm_tool("start", SERVICE).output.strip())

        download = os.path.join(self.folder, "Java.download")
        deadline = time.monotonic() + 60
        while not (os.path.exists(download) and os.path.getsize(download) > 0):
            self.assertLess(time.monotonic(), deadline, self.log())
            time.sleep(0.05)
        time.sleep(1)
        asked = time.monotonic()
        self.assertEqual("ok", scm_tool("control", SERVICE, str(STOP)).output.strip(),
                         self.log())
        while True:
            status = statuses(scm_tool("query", SERVICE).output)[0]
            if status["state"] == 1:
                break
            self.assertLess(time.monotonic() - asked, 10, (status, self.log()))
            time.sleep(0.1)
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


if __name__ == "__main__":
    unittest.main()
