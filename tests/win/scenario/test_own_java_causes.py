"""Causes named before and during an installation: a file where the Java
folder belongs, a download file that another program holds (one full stop
after the system's text), an installation lock that is a link (refused, its
target untouched), and a launcher log on a full disk (said once on the
console, and the lost amount noted once writing works again)."""
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import InstallCase  # noqa: E402
from java_bed import Background  # noqa: E402
from wine_run import TOOLS, start  # noqa: E402


class Causes(InstallCase):

    def test_a_file_named_java_is_reported_before_any_download(self):
        self.serve()
        with open(self.java, "w") as f:
            f.write("not a folder")
        result = self.console()
        self.assertIn("%s is a file where the folder of the own Java belongs. Remove or rename "
                      "it, then start MavroMFT again." % self.win("Java"),
                      self.launcher_lines())
        self.assertEqual([], self.double.requests)
        self.assertEqual(1, result.code)
        with open(self.java) as f:
            self.assertEqual("not a folder", f.read())

    def test_a_held_download_file_gets_one_full_stop(self):
        self.serve()
        download = os.path.join(self.folder, "Java.download")
        with open(download, "w") as f:
            f.write("left over")
        holder = start(os.path.join(TOOLS, "hold_file.exe"), self.win("Java.download"), "60000",
                       stdout=subprocess.PIPE)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(lambda: holder.errors.show(holder.wait()))
        self.addCleanup(holder.kill)
        self.assertEqual(b"held", holder.stdout.readline().strip())
        self.console()
        failed = [line for line in self.launcher_lines()
                  if line.startswith("Can't write %s: " % self.win("Java.download"))]
        self.assertEqual(1, len(failed), self.log())
        self.assertTrue(failed[0].endswith(". MavroMFT needs to write in its own folder to "
                                           "download Java."), failed[0])
        self.assertNotIn("..", failed[0])

    def test_a_lock_file_that_is_a_link_is_refused(self):
        self.serve()
        user_file = os.path.join(self.root, "user.txt")
        with open(user_file, "w") as f:
            f.write("the user's")
        os.symlink(user_file, os.path.join(self.folder, "Java.lock"))
        self.console()
        lines = self.launcher_lines()
        self.assertTrue([line for line in lines if line.startswith(
            "Can't lock %s: " % self.win("Java.lock"))], lines)
        self.assertEqual([], self.double.requests, "nothing installed without the lock")
        with open(user_file) as f:
            self.assertEqual("the user's", f.read())

    def test_a_log_on_a_full_disk_is_said_once_and_its_loss_noted(self):
        logs = os.path.join(self.folder, "logs")
        os.makedirs(logs)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", logs], check=True)
        self.addCleanup(subprocess.run, ["umount", logs], check=False)
        jdk = os.path.join(self.folder, "jdk", "bin")
        os.makedirs(jdk)
        with open(os.path.join(TOOLS, "java_double.exe"), "rb") as source, \
                open(os.path.join(jdk, "java.exe"), "wb") as target:
            target.write(source.read())
        # Java fills the disk for a while, then writes its last line after
        # the test has made room again.
        with open(os.path.join(jdk, "java_double.txt"), "w") as f:
            f.write("out before\nflood 2\nsleep 4000\nout after\nexit 0\n")
        self.write_settings("java=jdk\\bin\\java.exe\njar=app.jar\nlog_file=logs\\wrapper.log\n")
        console = Background(self.exe, ["console"], self.folder)
        self.addCleanup(self.stop_background, console)
        console.wait_for(r"Can't write the log file ")
        filler = os.path.join(logs, "wrapper.log")
        time.sleep(1)
        os.truncate(filler, 0)
        result = console.finish(timeout=60)
        self.assertEqual(0, result.code, result.output)
        told = re.findall(r"Can't write the log file (.*): (.*) Its lines show here only until "
                          r"it can be written again\.", result.output)
        self.assertEqual(1, len(told), result.output)
        self.assertEqual(self.win("logs", "wrapper.log"), told[0][0])
        with open(filler, "rb") as f:
            log = f.read().decode("utf-8", "replace")
        noted = re.findall(r"\[launcher\] The log could not be written for a while: (\d+) bytes "
                           r"of output are missing here\r\n", log)
        self.assertEqual(1, len(noted), log[-2000:])
        self.assertGreater(int(noted[0]), 1048576)
        self.assertIn("after", log)


if __name__ == "__main__":
    unittest.main()
