"""The start-pending heartbeat seen through Wine's SCM: heartbeat_probe is a
service made of the launcher's status reporting that beats while it starts."""
import os
import unittest

from java_bed import scm_tool, statuses, wait_for_state
from wine_run import TOOLS, windows_path

SERVICE = "MvtHeartbeat"


class Heartbeat(unittest.TestCase):

    def setUp(self):
        binary = '"%s"' % windows_path(os.path.join(TOOLS, "heartbeat_probe.exe"))
        scm_tool("delete", SERVICE)
        self.assertEqual("ok", scm_tool("create", SERVICE, binary).output.strip())
        self.addCleanup(scm_tool, "delete", SERVICE)
        self.addCleanup(scm_tool, "control", SERVICE, "1")

    def test_checkpoints_rise_while_starting_and_stop_once_running(self):
        self.assertEqual("ok", scm_tool("start", SERVICE, "12").output.strip())
        seen = statuses(scm_tool("watch", SERVICE, "5000").output)
        pending = [s for s in seen if s["state"] == 2]
        running = [s for s in seen if s["state"] == 4]
        self.assertTrue(pending and running, seen)
        # Once running, it stays running: a late heartbeat reports nothing.
        first_running = seen.index(running[0])
        self.assertTrue(all(s["state"] == 4 for s in seen[first_running:]), seen)
        checkpoints = [s["checkpoint"] for s in pending]
        self.assertEqual(sorted(checkpoints), checkpoints)
        self.assertGreaterEqual(len(set(checkpoints)), 6, checkpoints)
        # The first report after registration hints 10 s, every heartbeat 60 s.
        for status in pending:
            self.assertEqual(10000 if status["checkpoint"] == 1 else 60000, status["waithint"])
        # A start that installs Java can be stopped: stop and pre-shutdown from the first report.
        self.assertTrue(all(s["controls"] == 0x101 for s in pending), pending)
        self.assertEqual((0, 0x101), (running[0]["checkpoint"], running[0]["controls"]))

        self.assertEqual("ok", scm_tool("control", SERVICE, "1").output.strip())
        wait_for_state(self, SERVICE, 1, 10)


if __name__ == "__main__":
    unittest.main()
