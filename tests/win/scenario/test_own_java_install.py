"""A first start without Java installs the own Java from the Adoptium double
and starts on it: the marker's lines, the log's lines in order, Java run from
Java\\bin\\java.exe; the policy's install_own and a JAVA_HOME Java 17."""
import hashlib
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import (ARCHIVE, FINGERPRINT, RELEASE, InstallCase, make_zip)  # noqa: E402
from wine_run import TOOLS, windows_path  # noqa: E402


class FirstStart(InstallCase):

    def assert_installed(self, data):
        with open(os.path.join(self.java, "mavroftp-java.txt"), "rb") as f:
            marker = f.read().decode("utf-8")
        lines = marker.split("\n")
        self.assertEqual("", lines.pop(), "every line ends in LF")
        self.assertEqual(12, len(lines), marker)
        self.assertEqual([
            "# MavroMFT's own Java (design/72). Only a Java folder with this file is kept up "
            "to date by MavroMFT.",
            "vendor=Eclipse Adoptium",
            "release=" + RELEASE,
            "feature=25",
            "track=lts",
            "os=windows",
            "arch=x64",
            "archive=" + ARCHIVE,
            "archive_sha256=" + hashlib.sha256(data).hexdigest(),
            "signed_by=" + FINGERPRINT,
        ], lines[:10])
        self.assertRegex(lines[10], r"^installed=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertEqual("installed_by=starter", lines[11])
        self.assertFalse(os.path.exists(os.path.join(self.java, "mavroftp-java.downloading")))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Java.download")))
        # The archive's top folder is taken off.
        self.assertTrue(os.path.isfile(os.path.join(self.java, "lib", "server", "jvm.dll")))
        self.assertEqual(12, len(os.listdir(os.path.join(self.java, "legal", "java.base"))))

    def test_console_start_installs_and_runs_the_own_java(self):
        for producer in ("zipfile", "zip"):
            with self.subTest(producer=producer):
                shutil.rmtree(self.java, ignore_errors=True)
                if os.path.exists(os.path.join(self.folder, "wrapper.log")):
                    os.remove(os.path.join(self.folder, "wrapper.log"))
                path = os.path.join(self.work, ARCHIVE)
                data = self.serve(data=make_zip(path, producer=producer))
                result = self.console()
                lines = self.launcher_lines()
                self.assertEqual(0, result.code, "\n".join(lines))
                self.assert_installed(data)

                java = self.win("Java")
                expected = [
                    "No Java 21 or later here: downloading Eclipse Temurin's JRE (lts) from "
                    "Adoptium into " + java,
                    "Downloading %s (Temurin %s)" % (ARCHIVE, RELEASE),
                    "%s is signed by Adoptium's signing key" % ARCHIVE,
                    "MavroMFT's own Java: Temurin %s is in %s" % (RELEASE, java),
                ]
                found = [line for line in lines if line in expected]
                self.assertEqual(expected, found, "\n".join(lines))
                # Java starts after the installation, from the own Java.
                start = [i for i, line in enumerate(lines)
                         if line.startswith('"%s\\bin\\java.exe"' % java)
                         or ('"%s\\bin\\java.exe"' % java) in line]
                self.assertTrue(start, "\n".join(lines))
                self.assertGreater(start[0], lines.index(expected[-1]))
                self.assertEqual(1, self.java_runs(self.java))
                asked = self.double.requests_for("/v3/info/available_releases")
                self.assertEqual(2 if producer == "zip" else 1, len(asked))
                packages = self.double.requests_for("/v3/assets/latest/25/hotspot")
                self.assertEqual("architecture=x64&image_type=jre&os=windows&vendor=eclipse",
                                 packages[-1]["query"])

    def test_an_installed_own_java_is_used_without_asking_again(self):
        self.serve()
        self.assertEqual(0, self.console().code, self.log())
        asked = len(self.double.requests)
        self.assertEqual(0, self.console().code, self.log())
        self.assertEqual(asked, len(self.double.requests))
        self.assertEqual(2, self.java_runs(self.java))

    def make_system_java(self, version):
        home = os.path.join(self.root, "jdk%d" % version)
        os.makedirs(os.path.join(home, "bin"))
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"),
                        os.path.join(home, "bin", "java.exe"))
        with open(os.path.join(home, "release"), "w") as f:
            f.write('JAVA_VERSION="%d.0.2"\n' % version)
        return home

    def test_system_java_decides_unless_the_policy_installs_own(self):
        cases = [
            # (system Java, policy lines, installs)
            (25, "", False),
            (25, "install_own=true\n", True),
            (25, "install_own=TRUE\n", False),
            (17, "", True),
        ]
        for version, policy, installs in cases:
            with self.subTest(version=version, policy=policy):
                shutil.rmtree(self.java, ignore_errors=True)
                home = os.path.join(self.root, "jdk%d" % version)
                if not os.path.exists(home):
                    self.make_system_java(version)
                self.write_policy("api=%s\n%s" % (self.double.api_base, policy))
                self.serve()
                os.environ["JAVA_HOME"] = windows_path(home)
                try:
                    before = self.java_runs(home)
                    result = self.console()
                finally:
                    del os.environ["JAVA_HOME"]
                self.assertEqual(0, result.code, self.log())
                self.assertEqual(installs, os.path.isfile(
                    os.path.join(self.java, "mavroftp-java.txt")), self.log())
                # The own Java comes first in the final choice.
                self.assertEqual(1 if installs else 0, self.java_runs(self.java))
                self.assertEqual(0 if installs else 1, self.java_runs(home) - before)


if __name__ == "__main__":
    unittest.main()
