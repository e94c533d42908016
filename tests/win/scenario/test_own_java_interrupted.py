"""An installation cut short by a kill is made good at the next start: killed
during the download, during the unpacking, and after the unpacking but before
the marker; the unpacking goes into Java.unpacking, so no kill leaves a Java.
A left-over Java folder of an earlier launcher that another program holds open
is reported and left alone."""
import os
import re
import subprocess
import sys
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, RELEASE, TOP, InstallCase, make_zip  # noqa: E402
from java_bed import scm_tool  # noqa: E402
from wine_run import TOOLS, start  # noqa: E402

DOWNLOADING = "mavroftp-java.downloading"


def read_text(path):
    with open(path) as f:
        return f.read()


class Interrupted(InstallCase):

    def start_and_kill_when(self, condition, what):
        console = self.background_console()
        self.wait_until(condition, what)
        console.kill()
        console.process.wait()
        return console

    def assert_next_start_installs(self, left_over_java):
        self.double.clear_failures()
        self.serve()
        result = self.console()
        lines = self.launcher_lines()
        self.assertEqual(0, result.code, "\n".join(lines))
        removed = ("An earlier download of Java into %s did not finish; it is removed and "
                   "started again" % self.win("Java"))
        self.assertEqual(left_over_java, removed in lines, "\n".join(lines))
        self.assertIn("MavroMFT's own Java: Temurin %s is in %s" % (RELEASE, self.win("Java")),
                      lines)
        self.assertFalse(os.path.exists(os.path.join(self.java, DOWNLOADING)))
        self.assertFalse(os.path.exists(os.path.join(self.java, "stale.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Java.download")))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Java.unpacking")))
        self.assertEqual(1, self.java_runs(self.java))

    def test_killed_during_the_download(self):
        self.serve(data=make_zip(os.path.join(self.work, ARCHIVE), payload=3 * 1048576))
        self.double.fail("/files/" + ARCHIVE, "slow", bytes_per_second=400000)
        download = os.path.join(self.folder, "Java.download")
        self.start_and_kill_when(
            lambda: os.path.exists(download) and os.path.getsize(download) > 0,
            "bytes in Java.download")
        self.assertFalse(os.path.exists(self.java))
        self.assert_next_start_installs(left_over_java=False)

    def test_killed_during_the_unpacking(self):
        # Thousands of small files ahead of the rest make the unpacking long.
        path = os.path.join(self.work, ARCHIVE)
        rest = make_zip(path)
        many = os.path.join(self.work, "many.zip")
        with zipfile.ZipFile(many, "w", zipfile.ZIP_DEFLATED) as archive:
            for i in range(3000):
                archive.writestr("%s/lib/many/file-%04d.txt" % (TOP, i), "small %d\n" % i)
            archive.writestr(TOP + "/stale.txt", "only in the first archive")
            with zipfile.ZipFile(path) as first:
                for item in first.infolist():
                    archive.writestr(item, first.read(item))
        with open(many, "rb") as f:
            self.serve(data=f.read())
        self.assertTrue(rest)
        unpacking = os.path.join(self.folder, "Java.unpacking")
        marker = os.path.join(unpacking, DOWNLOADING)
        self.start_and_kill_when(lambda: os.path.exists(marker), "unfinished-download marker")
        self.assertTrue(os.path.exists(marker))
        self.assertFalse(os.path.exists(os.path.join(unpacking, "bin", "java.exe")),
                         "the kill came after the unpacking")
        self.assertFalse(os.path.exists(self.java))
        self.assert_next_start_installs(left_over_java=False)

    def test_killed_after_the_unpacking_before_the_marker(self):
        # The runs-here probe of the new java.exe takes its time: the kill
        # comes while it runs.
        path = os.path.join(self.work, ARCHIVE)
        self.serve(data=make_zip(path, java_script="version: sleep 30000\n"))
        unpacking = os.path.join(self.folder, "Java.unpacking")
        argv = os.path.join(unpacking, "bin", "java_double.argv")
        self.start_and_kill_when(lambda: os.path.exists(argv) and "version" in read_text(argv),
                                 "runs-here probe")
        probe = re.search(r"<<< run \d+ pid (\d+) version", read_text(argv))
        scm_tool("kill", probe.group(1))
        scm_tool("wait_gone", probe.group(1), "10000")
        self.assertTrue(os.path.exists(os.path.join(unpacking, DOWNLOADING)))
        self.assertFalse(os.path.exists(os.path.join(unpacking, "mavroftp-java.txt")))
        self.assertFalse(os.path.exists(self.java))
        with open(os.path.join(unpacking, "stale.txt"), "w") as f:
            f.write("left by the first run")
        self.assert_next_start_installs(left_over_java=False)

    def test_a_java_without_marker_that_does_not_run_is_set_aside(self):
        # What a kill between an earlier launcher's unpacking and its marker,
        # or a drive out of inodes, left: a Java that is no Java.
        os.makedirs(os.path.join(self.java, "lib"))
        self.assert_next_start_installs(left_over_java=False)
        self.assertIn("%s has no own-Java marker and its java.exe does not run here: it is moved "
                      "to %s, and an own Java is installed" % (self.win("Java"),
                                                                self.win("Java.bad")),
                      self.launcher_lines())
        self.assertTrue(os.path.isdir(os.path.join(self.folder, "Java.bad", "lib")))

    def test_left_over_folder_held_open_is_reported_and_left(self):
        self.serve()
        os.makedirs(os.path.join(self.java, "lib"))
        with open(os.path.join(self.java, DOWNLOADING), "w") as f:
            f.write(RELEASE)
        held = os.path.join(self.java, "lib", "modules")
        with open(held, "w") as f:
            f.write("in use")
        holder = start(os.path.join(TOOLS, "hold_file.exe"), self.win("Java", "lib", "modules"),
                       "30000", stdout=subprocess.PIPE)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(lambda: holder.errors.show(holder.wait()))
        self.addCleanup(holder.kill)
        self.assertEqual(b"held", holder.stdout.readline().strip())

        started = time.monotonic()
        console = self.background_console()
        # A kill at any moment of the removal rounds must find the folder
        # still marked as unfinished.
        marker = os.path.join(self.java, DOWNLOADING)
        unmarked = 0
        while console.process.poll() is None:
            unmarked += not os.path.exists(marker)
            time.sleep(0.05)
        result = console.finish()
        self.assertEqual(0, unmarked, "polls that found the marker gone")
        lines = self.launcher_lines()
        self.assertIn("The unfinished Java in %s could not be removed (a program still uses it). "
                      "Delete that folder and start MavroMFT again." % self.win("Java"), lines)
        self.assertGreaterEqual(time.monotonic() - started, 9, "ten rounds a second apart")
        self.assertTrue(os.path.exists(held))
        self.assertEqual([], self.double.requests, "no installation without the folder gone")
        self.assertEqual(1, result.code)

        # Still marked as unfinished, so that the next start tries again once
        # the program has let go.
        self.assertTrue(os.path.exists(os.path.join(self.java, DOWNLOADING)))
        holder.kill()
        holder.wait()
        os.remove(os.path.join(self.folder, "wrapper.log"))
        self.assert_next_start_installs(left_over_java=True)


if __name__ == "__main__":
    unittest.main()
