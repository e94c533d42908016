"""Test bed of the own-Java provisioning scenarios.

On top of the macOS launcher's test bed (macbed: a private mount namespace
with doubles of osascript, open, xattr and java_home), curl and tar are
replaced by recorders that note their arguments and then run the real tools.
Archives of a Java home that runs are made and signed at test time.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scenario"))
sys.path.insert(0, os.path.join(os.environ["LAUNCHER_SOURCE"], "tests", "win"))

import macbed  # noqa: E402  (enters the namespace, mounts its doubles)
from archives import Signer, java_home_tree, make_archive  # noqa: E402,F401
from adoptium_double import AdoptiumDouble, make_test_ca, tls_context  # noqa: E402,F401

PROBE = os.environ["MAC_PROBE"]
LAUNCHER_TESTKEY = os.environ["MAC_LAUNCHER_TESTKEY"]
RELEASE = "jdk-25.0.1+8"
# What every curl run starts with: no .curlrc, no address patterns, the
# retries kept inside the stall limit, the connection and stall limits.
CURL_FIRST = ["-q", "-g", "-fsSL", "--retry", "3", "--retry-max-time", "60",
              "--connect-timeout", "30", "--speed-limit", "1024", "--speed-time", "60"]
FINGERPRINT = "3B04D753C9050D9A5D343F39843C48A565F8F04B"


def _mount_recorders():
    scratch = tempfile.mkdtemp(prefix="prov_bed_")
    upper = os.path.join(scratch, "upper")
    work = os.path.join(scratch, "work")
    os.makedirs(os.path.join(upper, "real"))
    os.makedirs(work)
    for name in ("curl", "tar"):
        shutil.copy2("/usr/bin/" + name, os.path.join(upper, "real", name))
        shutil.copy(os.path.join(HERE, "recorder.py"), os.path.join(upper, name))
        os.chmod(os.path.join(upper, name), 0o755)
    subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                    f"lowerdir=/usr/bin,upperdir={upper},workdir={work}", "/usr/bin"],
                   check=True)


_mount_recorders()


class Hidden:
    """A system tool that cannot be started for a while (inside the bed)."""

    def __init__(self, path):
        self.path = path

    def __enter__(self):
        os.rename(self.path, self.path + ".hidden")

    def __exit__(self, *exc):
        os.rename(self.path + ".hidden", self.path)


class Adoptium:
    """The Adoptium double serving one signed archive."""

    def __init__(self, signer, folder, name="OpenJDK25U-jre_x64_linux_hotspot_25.0.1_8.tar.gz",
                 archive=None, signature=None, **home):
        self.name = name
        self.archive = archive or make_archive(os.path.join(folder, os.path.basename(name)),
                                               **home)
        self.double = AdoptiumDouble().start()
        with open(self.archive, "rb") as f:
            self.double.add_file(name, data=f.read())
        self.double.add_file(name + ".sig", data=signature if signature is not None
                             else signer.sign(self.archive))
        self.double.set_package(name, release_name=RELEASE)

    @property
    def api(self):
        return self.double.api_base

    def stop(self):
        self.double.stop()


class AdoptiumCase(unittest.TestCase):
    """Scenarios against one signer and one Adoptium double for the whole class."""

    @classmethod
    def setUpClass(cls):
        cls.signer = Signer()
        cls.files = tempfile.mkdtemp(prefix="prov_files_")
        cls.adoptium = Adoptium(cls.signer, cls.files)

    @classmethod
    def tearDownClass(cls):
        cls.adoptium.stop()
        cls.signer.cleanup()
        shutil.rmtree(cls.files, ignore_errors=True)


class AppCase(AdoptiumCase):
    """A fresh app per test with the test build of the launcher, its policy
    pointing at the class's Adoptium double, whose failures are cleared."""

    def setUp(self):
        self.app = macbed.App()
        self.addCleanup(self.app.cleanup)
        use_test_key(self.app)
        self.app.policy(f"api={self.adoptium.api}\n")
        self.adoptium.double.clear_failures()
        self.adoptium.double.requests.clear()

    def launch(self, exit_code, quiet="1"):
        """Starts the launcher in the background with this user's home; the
        probe application ends with exit_code. quiet None shows the notices."""
        env = {k: v for k, v in os.environ.items()
               if k not in ("JAVA_HOME", "MAVROTEST_LAUNCHER_QUIET")}
        env.update(MAC_DOUBLES=self.app.doubles, PROBE_EXIT=str(exit_code), HOME=self.app.home)
        if quiet is not None:
            env["MAVROTEST_LAUNCHER_QUIET"] = quiet
        process = subprocess.Popen([self.app.launcher], env=env, cwd="/",
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return process

    def wait_for(self, condition, what):
        deadline = time.monotonic() + 60
        while not condition():
            self.assertLess(time.monotonic(), deadline, f"no {what}:\n{self.app.log()}")
            time.sleep(0.02)


def records(app, tool):
    try:
        with open(os.path.join(app.doubles, tool + ".record")) as f:
            if tool == "java":
                return [line.split() for line in f]
            return [json.loads(line) for line in f]
    except FileNotFoundError:
        return []


def leftovers(app):
    return sorted(n for n in os.listdir(app.folder) if n.startswith("Java"))


def probe(app, *args, env=None, timeout=120):
    """Runs the provisioning probe with the launcher's environment."""
    full = dict(os.environ, MAC_DOUBLES=app.doubles, MAVROTEST_LAUNCHER_QUIET="1")
    full.pop("JAVA_HOME", None)
    full.update(env or {})
    return subprocess.run([PROBE, *args], env=full, cwd=app.folder, capture_output=True,
                          timeout=timeout)


def use_test_key(app):
    """Puts the test build of the launcher into the app."""
    shutil.copy(LAUNCHER_TESTKEY, app.launcher)
