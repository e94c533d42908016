"""Java.lock against other programs and paths: a program that merely has the
file open holds no start (one that shares reading with it is ignored, one that
shares nothing is named at once and the start goes on without waiting), a
program folder reached through a folder link above it or on a drive letter
that stands for a folder takes the lock, and a start that waits for another
says so again each minute."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, RELEASE, InstallCase, make_zip  # noqa: E402
from java_bed import Background  # noqa: E402
from wine_run import TOOLS, start, windows_path  # noqa: E402

INSTALLED = "MavroMFT's own Java: Temurin %s is in %s"
WAITS = "Another start is installing or putting in place Java in %s; this start waits for it"


class LockFile(InstallCase):

    def hold_lock(self, share):
        """Another program opens Java.lock for reading with `share`
        (hold_file's letters) and keeps it open for the test."""
        lock = os.path.join(self.folder, "Java.lock")
        open(lock, "w").close()
        holder = start(os.path.join(TOOLS, "hold_file.exe"), self.win("Java.lock"), "300000",
                       share, stdout=subprocess.PIPE)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(lambda: holder.errors.show(holder.wait()))
        self.addCleanup(holder.kill)
        self.assertEqual(b"held", holder.stdout.readline().strip())

    def test_a_program_that_shares_the_open_lock_holds_no_start(self):
        for share in ("r", "rwd"):
            with self.subTest(share=share):
                if os.path.isdir(self.java):
                    subprocess.run(["rm", "-rf", self.java], check=True)
                self.serve()
                self.hold_lock(share)
                result = self.console()
                lines = self.launcher_lines()
                self.assertIn(INSTALLED % (RELEASE, self.win("Java")), lines, self.log())
                self.assertNotIn(WAITS % self.win("Java"), lines)
                # The lock made before it had its own descriptor is given it.
                self.assertFalse([line for line in lines if line.startswith("Can't")], lines)
                self.assertEqual(0, result.code, self.log())

    def test_a_program_that_shares_nothing_is_named_and_not_waited_for(self):
        self.serve()
        self.hold_lock("-")
        result = self.console(timeout=60)
        lines = self.launcher_lines()
        self.assertIn("Can't lock %s: another program has it open and shares it with no one. "
                      "Java is left as it is." % self.win("Java.lock"), lines)
        self.assertNotIn(WAITS % self.win("Java"), lines)
        self.assertEqual([], self.double.requests, "nothing installed without the lock")
        self.assertEqual(1, result.code)

    def test_a_folder_link_above_the_program_folder_takes_the_lock(self):
        self.serve()
        via = os.path.join(self.root, "via")
        os.symlink(self.folder, via)
        result = Background(os.path.join(via, os.path.basename(self.exe)), ["console"],
                            via).finish(timeout=120)
        lines = self.launcher_lines()
        self.assertIn(INSTALLED % (RELEASE, windows_path(os.path.join(via, "Java"))), lines,
                      self.log())
        self.assertEqual(0, result.code, self.log())
        self.assertFalse([line for line in lines if line.startswith("Can't lock")], lines)

    def test_a_drive_letter_that_stands_for_a_folder_takes_the_lock(self):
        # Wine's drive letters are links in dosdevices; one that leads to a
        # folder is what subst makes on Windows.
        dosdevices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
        letter = next(c for c in "mnopqrstuvwxy"
                      if not os.path.lexists(os.path.join(dosdevices, c + ":")))
        drive = os.path.join(dosdevices, letter + ":")
        os.symlink(self.root, drive)
        self.addCleanup(os.remove, drive)
        self.serve()
        folder = "%s:\\%s" % (letter.upper(), os.path.basename(self.folder))
        result = Background(folder + "\\" + os.path.basename(self.exe), ["console"],
                            self.folder).finish(timeout=120)
        lines = self.launcher_lines()
        self.assertIn(INSTALLED % (RELEASE, folder + "\\Java"), lines, self.log())
        self.assertEqual(0, result.code, self.log())

    def test_a_waiting_start_says_so_again_each_minute(self):
        # The first start holds the lock in a download that the double holds
        # for 65 seconds; the second waits the whole time.
        self.serve(data=make_zip(os.path.join(self.work, ARCHIVE), payload=400000))
        self.double.fail("/files/" + ARCHIVE, "hold", keep=1000)
        first = self.background_console()
        download = os.path.join(self.folder, "Java.download")
        self.wait_until(lambda: os.path.exists(download) and os.path.getsize(download) > 0,
                        "held download")
        second = self.background_console()
        second.wait_for(WAITS % self.win("Java").replace("\\", "\\\\"))
        second.wait_for(r"This start still waits for the other one \(1 min so far\)",
                        timeout=90)
        held = self.double._rules["/files/" + ARCHIVE]
        self.double.clear_failures()
        held.released.set()
        self.assertEqual(0, first.finish(timeout=120).code, self.log())
        self.assertEqual(0, second.finish(timeout=120).code, self.log())
        lines = self.launcher_lines()
        self.assertEqual(1, len([line for line in lines
                                 if line.startswith("This start still waits")]), lines)
        self.assertEqual(1, lines.count(WAITS % self.win("Java")))


if __name__ == "__main__":
    unittest.main()
