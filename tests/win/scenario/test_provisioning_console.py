"""The launcher's own Java through the real service_launcher in console mode:
a staged Java put in place, every start counted (restarts included), the
take-back on the third start, and the per-run jar copies with their removal.
"""
import os
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from java_bed import Background  # noqa: E402
from wine_run import TOOLS, LauncherCase  # noqa: E402

LINE_TIME = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[launcher\] "


class OwnJavaConsole(LauncherCase):
    def make_java(self, name, marker, script):
        bin_folder = os.path.join(self.folder, name, "bin")
        os.makedirs(bin_folder)
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"),
                        os.path.join(bin_folder, "java.exe"))
        with open(os.path.join(bin_folder, "java_double.txt"), "w") as f:
            f.write(script)
        with open(os.path.join(self.folder, name, "mavroftp-java.txt"), "w") as f:
            f.write(marker)

    def argv_runs(self, name):
        """The arguments of each ordinary run of the double in `name`."""
        with open(os.path.join(self.folder, name, "bin", "java_double.argv")) as f:
            text = f.read()
        runs = []
        for block in re.findall(r"<<< run \d+ pid \d+\n(.*?)>>>\n", text, re.S):
            runs.append([line[4:] for line in block.splitlines() if line.startswith("arg ")])
        return runs

    def launcher_lines(self):
        with open(os.path.join(self.folder, "wrapper.log"), "rb") as f:
            return re.findall(LINE_TIME + r"(.*)\r\n", f.read().decode("utf-8", "replace"))

    def test_staged_java_counted_over_restarts_and_taken_back(self):
        # The default jar MavroLauncher.jar and an empty java setting make the
        # launcher manage its own Java.
        self.write_settings("service_name=ProvisioningTest\nstop_timeout_secs=5\n")
        with open(os.path.join(self.folder, "MavroLauncher.jar"), "wb") as f:
            f.write(b"PK launcher jar")
        self.make_java("Java", "release=jdk-21+35\n", "exit 0\n")
        self.make_java("Java.new", "release=jdk-25+36\nready=1\n", "exit 64\n")

        console = Background(self.exe, ["console"], self.folder)
        result = console.finish(timeout=120)
        lines = self.launcher_lines()
        self.assertEqual(result.code, 0, "\n".join(lines))

        # Two starts on the new Java (each asking for a restart), then the
        # third preparation takes it back and the old Java runs.
        self.assertIn("MavroMFT's own Java: Temurin jdk-25+36 is put in place "
                      "(before it: jdk-21+35)", lines)
        self.assertIn("MavroMFT's new Java was taken back out (it was started twice and the "
                      "server never came up); the Java before it is used", lines)
        self.assertEqual(len(self.argv_runs("Java.bad")), 2)
        self.assertEqual(len(self.argv_runs("Java")), 1)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Java.swap")))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Java.old")))

        folder = "Z:" + self.folder.replace("/", "\\")
        starts = [line for line in lines if line.startswith("Starting Java in ")]
        self.assertEqual(len(starts), 3, "\n".join(lines))
        pid = None
        for number, line in enumerate(starts, 1):
            found = re.fullmatch(
                re.escape("Starting Java in %s: \"%s\\Java\\bin\\java.exe\" "
                          "-XX:-UseBASE64Intrinsics -Dmavromft.launcher=1.0 -jar "
                          "\"%s\\backup\\_tmp\\MavroLauncher-" % (folder, folder, folder))
                + r"(\d+)-(\d+)\.jar\"", line)
            self.assertTrue(found, line)
            pid = pid or found.group(1)
            self.assertEqual(found.group(1), pid)
            self.assertEqual(int(found.group(2)), number)

        # Java saw the copy as its jar; every copy is gone once its run ended.
        runs = self.argv_runs("Java.bad") + self.argv_runs("Java")
        self.assertEqual([run[-2] for run in runs], ["-jar"] * 3)
        self.assertTrue(all(run[-1].endswith(".jar") and "\\backup\\_tmp\\" in run[-1]
                            for run in runs), runs)
        self.assertEqual(os.listdir(os.path.join(self.folder, "backup", "_tmp")), [])

    def test_unfinished_own_java_is_passed_over(self):
        self.write_settings("service_name=ProvisioningTest\nstop_timeout_secs=5\njar=MavroBalance.jar\n")
        self.make_java("Java", "release=jdk-25+36\n", "exit 0\n")
        with open(os.path.join(self.folder, "Java", "mavroftp-java.downloading"), "w") as f:
            f.write("jdk-25+36")
        self.make_java("system", "", "version: err openjdk version \"25\"\nexit 0\n")
        os.environ["JAVA_HOME"] = "Z:" + os.path.join(self.folder, "system").replace("/", "\\")
        self.addCleanup(os.environ.pop, "JAVA_HOME", None)

        result = Background(self.exe, ["console"], self.folder).finish(timeout=60)
        lines = self.launcher_lines()
        self.assertEqual(result.code, 0, "\n".join(lines))
        self.assertEqual(len(self.argv_runs("system")), 1, "\n".join(lines))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Java", "bin",
                                                     "java_double.argv")))
        # MavroBalance.jar runs in place, never copied.
        self.assertEqual(self.argv_runs("system")[0][-1],
                         "Z:" + os.path.join(self.folder, "MavroBalance.jar").replace("/", "\\"))


if __name__ == "__main__":
    unittest.main()
