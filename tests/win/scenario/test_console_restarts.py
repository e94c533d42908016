"""Console mode: restarts on request, the pause after unexpected exits, the
give-up at the fifth within ten minutes, and a stop during the pause."""
import unittest

from java_bed import JavaCase

PAUSE = ("Starting Java again in 10 seconds (unexpected exit %d of 5 allowed in 10 minutes)")


class ConsoleRestarts(JavaCase):

    def test_exit_64_restarts_at_once_without_counting(self):
        # Ten rounds: under a heavily loaded wineserver a process start now
        # and then fails (ERROR_INTERNAL_ERROR), so the test asks for no more.
        self.java_does("exits " + ",".join(["64"] * 10) + ",0\n")
        result = self.console().finish(timeout=120)
        self.assertEqual(0, result.code, result)
        lines = self.launcher_lines()
        self.assertEqual(10, lines.count(
            "Java asked for a restart (exit code 64); starting it again"))
        self.assertFalse([line for line in lines if "unexpectedly" in line], lines)
        self.assertEqual("Java exited normally (code 0); stopping", lines[-1])
        self.assertEqual(11, self.java_runs())

    def test_fifth_unexpected_exit_in_ten_minutes_gives_up_with_javas_code(self):
        # 64 in between neither counts nor clears the earlier exits.
        self.java_does("exits 0xC0000005,3,64,3,3,7\n")
        result = self.console().finish(timeout=120)
        # Wine hands only the low byte of the exit code to Linux.
        self.assertEqual(7, result.code, result)
        lines = [line for line in self.launcher_lines()
                 if "unexpected" in line or "giving up" in line or "restart" in line]
        self.assertEqual([
            "Java exited unexpectedly with code 3221225477 (0xC0000005)", PAUSE % 1,
            "Java exited unexpectedly with code 3 (0x00000003)", PAUSE % 2,
            "Java asked for a restart (exit code 64); starting it again",
            "Java exited unexpectedly with code 3 (0x00000003)", PAUSE % 3,
            "Java exited unexpectedly with code 3 (0x00000003)", PAUSE % 4,
            "Java exited unexpectedly with code 7 (0x00000007)",
            "Java exited unexpectedly 5 times in 10 minutes; giving up. Windows restarts the "
            "service per its recovery settings.",
        ], lines)
        self.assertEqual(6, self.java_runs())

    def test_stop_during_the_pause_starts_nothing(self):
        self.java_does("exit 5\n")
        console = self.console()
        console.wait_for(PAUSE.replace("(", r"\(").replace(")", r"\)") % 1)
        console.ctrl_c()
        result = console.finish()
        self.assertEqual(0, result.code, result)
        self.assertEqual("Stop requested while waiting; not starting Java again",
                         self.launcher_lines()[-1])
        self.assertEqual(1, self.java_runs())


if __name__ == "__main__":
    unittest.main()
