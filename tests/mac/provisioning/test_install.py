"""The own Java installed end to end by the launcher, from the Adoptium
double on the loopback host through the real curl, shasum, openssl and tar,
and the failures of every step with their clean-up."""
import hashlib
import os
import re
import shutil
import signal
import subprocess
import time
import unittest

import provbed
from provbed import RELEASE, FINGERPRINT, leftovers, records

macbed = provbed.macbed
App = macbed.App


def wait_for(condition, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return True
        time.sleep(0.05)
    return False


class Installation(provbed.AppCase):

    def java(self):
        return self.app.path("Java")

    def log_lines(self):
        return (self.app.log() or "").splitlines()

    def test_first_start_installs_and_starts_on_it(self):
        name = self.adoptium.name
        r = self.app.run(quiet=None, env={"PROBE_EXIT": "5"})
        self.assertEqual(r.returncode, 5, r.stderr)
        self.assertEqual(macbed.probe_lines(r.stdout, "java:"), [self.java()])
        self.assertEqual(self.log_lines(), [
            f"No Java 21 or later on this Mac: downloading Eclipse Temurin's JRE (lts) from "
            f"Adoptium into {self.java()}",
            f"{name} is signed by Adoptium's signing key.",
            f"MavroTest's own Java: Temurin {RELEASE} is in {self.java()}.",
        ])
        with open(os.path.join(self.java(), "mavroftp-java.txt")) as f:
            marker = f.read()
        with open(self.adoptium.archive, "rb") as f:
            checksum = hashlib.sha256(f.read()).hexdigest()
        installed = re.search(r"\ninstalled=(.*)\n", marker).group(1)
        self.assertRegex(installed, r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertLess(abs(time.mktime(time.strptime(installed, "%Y-%m-%dT%H:%M:%SZ")) -
                            time.mktime(time.gmtime())), 300)
        self.assertEqual(marker, (
            "# MavroMFT's own Java (design/72). Only a Java folder with this file is kept up to "
            "date by MavroMFT.\nvendor=Eclipse Adoptium\n"
            f"release={RELEASE}\nfeature=25\ntrack=lts\nos=linux\narch=x64\narchive={name}\n"
            f"archive_sha256={checksum}\nsigned_by={FINGERPRINT}\ninstalled={installed}\n"
            "installed_by=starter\n"))
        self.assertEqual(leftovers(self.app), ["Java"])

        # curl's exact vectors; Java appears only through the final rename.
        # The archive goes to curl's standard output, which is Java.download
        # as the launcher made it; tar reads it from its standard input. The
        # loopback double is fetched with no proxy.
        api = self.adoptium.api
        base = provbed.CURL_FIRST + ["--max-redirs", "0"]
        memory = base + ["--max-filesize", "4194303"]
        direct = ["--noproxy", "*"]
        self.assertEqual([c["args"] for c in records(self.app, "curl")], [
            memory + direct + [api + "info/available_releases"],
            memory + direct + [api + "assets/latest/25/hotspot?architecture=x64&image_type=jre"
                               "&os=linux&vendor=eclipse"],
            base + direct + [self.adoptium.double.file_url(name)],
            memory + direct + [self.adoptium.double.file_url(name + ".sig")],
        ])
        # The installation lock is held throughout.
        self.assertEqual([c["present"] for c in records(self.app, "curl")],
                         [["Java.lock"], ["Java.lock"], ["Java.download", "Java.lock"],
                          ["Java.download", "Java.lock"]])
        [tar] = records(self.app, "tar")
        self.assertEqual(tar["args"], ["-xzf", "-", "-C", self.app.path("Java.unpacking"),
                                       "--strip-components=1"])
        self.assertEqual(tar["present"], ["Java.download", "Java.lock", "Java.unpacking"])
        self.assertEqual(records(self.app, "java"),
                         [[self.app.path("Java.unpacking", "bin", "java"), "Java.lock",
                           "Java.unpacking"]])
        # The download notice of an interactive start, gone at the end.
        [notice] = self.app.calls("osascript")
        self.assertTrue(notice[3].startswith('display dialog "MavroTest needs Java 21'), notice)

        # The next start finds its own Java and fetches nothing.
        r = self.app.run(env={"PROBE_EXIT": "6"})
        self.assertEqual(r.returncode, 6, r.stderr)
        self.assertEqual(len(records(self.app, "curl")), 4)

    def test_delivered_launcher_trusts_adoptium_only(self):
        shutil.copy(macbed.LAUNCHER, self.app.launcher)
        r = self.app.run(quiet="1")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(self.log_lines()[1],
                         f"{self.adoptium.name} is not signed by Adoptium's signing key "
                         f"{FINGERPRINT} (a signature that does not match the archive with "
                         f"Adoptium's key): not used. Install Java 21 or later yourself, then "
                         f"open MavroTest again.")
        self.assertEqual(leftovers(self.app), [])

    def test_server_start_shows_no_notice(self):
        r = self.app.run("-d", quiet=None, env={"PROBE_EXIT": "0"})
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.app.calls("osascript"), [])
        self.assertEqual(leftovers(self.app), ["Java"])

    def kill_launcher_when(self, condition):
        env = {k: v for k, v in os.environ.items() if k != "JAVA_HOME"}
        env.update(MAC_DOUBLES=self.app.doubles, MAVROTEST_LAUNCHER_QUIET="1")
        launcher = subprocess.Popen([self.app.launcher], env=env, cwd="/",
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(wait_for(condition), "the installation never got there")
            children = subprocess.run(["pgrep", "-P", str(launcher.pid)], capture_output=True,
                                      text=True).stdout.split()
            launcher.kill()
            for child in children:
                os.kill(int(child), signal.SIGKILL)
        finally:
            launcher.kill()
            launcher.wait()

    def test_killed_during_the_download_then_installed_again(self):
        archive_path = "/files/" + self.adoptium.name
        self.adoptium.double.fail(archive_path, "stall", keep=100000, seconds=60)
        download = self.app.path("Java.download")
        self.kill_launcher_when(
            lambda: os.path.exists(download) and os.path.getsize(download) >= 50000)
        # A killed holder leaves its lock file, which holds nobody up.
        self.assertEqual(leftovers(self.app), ["Java.download", "Java.lock"])
        self.adoptium.double.clear_failures()
        r = self.app.run(env={"PROBE_EXIT": "7"})
        self.assertEqual(r.returncode, 7, r.stderr)
        self.assertEqual(leftovers(self.app), ["Java"])

    def test_killed_during_the_unpacking_then_installed_again(self):
        open(os.path.join(self.app.doubles, "tar.stall"), "w").close()
        self.kill_launcher_when(
            lambda: os.path.exists(os.path.join(self.app.doubles, "tar.stalled")))
        self.assertEqual(leftovers(self.app), ["Java.download", "Java.lock", "Java.unpacking"])
        self.assertTrue(os.path.exists(self.app.path("Java.unpacking", "bin", "java")))
        os.unlink(os.path.join(self.app.doubles, "tar.stall"))
        r = self.app.run(env={"PROBE_EXIT": "8"})
        self.assertEqual(r.returncode, 8, r.stderr)
        self.assertEqual(leftovers(self.app), ["Java"])
        self.assertEqual(len(records(self.app, "java")), 1)


if __name__ == "__main__":
    unittest.main()
