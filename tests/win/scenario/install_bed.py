"""The own-Java installation end to end: the test build of service_launcher
(it trusts the GnuPG test key of tests/keys instead of Adoptium's), the
Adoptium double on the loopback host, JRE-like zip archives made by Python's
zipfile or Info-ZIP zip with the Java double as bin\\java.exe, signed by gpg.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "keys"))

from adoptium_double import AdoptiumDouble  # noqa: E402
from java_bed import Background, BackgroundConsoles  # noqa: E402
from gpg_signer import Signer  # noqa: E402,F401
from wine_run import TOOLS, LauncherCase  # noqa: E402

RELEASE = "jdk-25.0.1+8"
TOP = RELEASE + "-jre"
ARCHIVE = "OpenJDK25U-jre_x64_windows_hotspot_25.0.1_8.zip"
FINGERPRINT = "3B04D753C9050D9A5D343F39843C48A565F8F04B"

# The system Java the launcher may find is the test's own choice.
for variable in ("JAVA_HOME", "JAVA_PATH"):
    os.environ.pop(variable, None)


def jre_tree(folder, java_script="exit 0\n", payload=4096, files=12, javaw=False):
    """A JRE-like home: the Java double as bin\\java.exe (and, with javaw, as
    bin\\javaw.exe) with its instructions, a release file, a few folders and files."""
    os.makedirs(os.path.join(folder, "bin"))
    shutil.copyfile(os.path.join(TOOLS, "java_double.exe"), os.path.join(folder, "bin", "java.exe"))
    if javaw:
        shutil.copyfile(os.path.join(TOOLS, "java_double.exe"),
                        os.path.join(folder, "bin", "javaw.exe"))
    with open(os.path.join(folder, "bin", "java_double.txt"), "w") as f:
        f.write(java_script)
    with open(os.path.join(folder, "release"), "w") as f:
        f.write('IMPLEMENTOR="Eclipse Adoptium"\nJAVA_VERSION="25.0.1"\n')
    for sub in ("lib/server", "conf/security/policy/unlimited", "legal/java.base"):
        os.makedirs(os.path.join(folder, *sub.split("/")))
    with open(os.path.join(folder, "lib", "modules"), "wb") as f:
        f.write(os.urandom(payload))
    with open(os.path.join(folder, "lib", "server", "jvm.dll"), "wb") as f:
        f.write(b"MZ" + b"jvm " * 2000)
    for i in range(files):
        with open(os.path.join(folder, "legal", "java.base", "LICENSE-%d" % i), "w") as f:
            f.write("license text %d\n" % i * 50)


def make_zip(path, producer="zipfile", top=TOP, **tree):
    """A zip of one top folder holding the JRE-like tree."""
    staging = tempfile.mkdtemp(prefix="win_jre_")
    try:
        jre_tree(os.path.join(staging, top), **tree)
        if producer == "zip":
            subprocess.run(["zip", "-q", "-r", "-X", path, top], cwd=staging, check=True)
        else:
            with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
                for dirpath, dirnames, filenames in os.walk(staging):
                    dirnames.sort()
                    relative = os.path.relpath(dirpath, staging).replace(os.sep, "/")
                    if relative == ".":
                        continue
                    archive.write(dirpath, relative + "/")
                    for name in sorted(filenames):
                        archive.write(os.path.join(dirpath, name), relative + "/" + name)
    finally:
        shutil.rmtree(staging)
    with open(path, "rb") as f:
        return f.read()


class InstallCase(BackgroundConsoles, LauncherCase):
    """A launcher folder without a Java, the test build of service_launcher,
    a policy that points at a running Adoptium double serving a signed archive."""

    program_source = "service_launcher_testkey.exe"

    def copy_program(self, name):
        target = os.path.join(self.folder, name)
        shutil.copyfile(os.path.join(TOOLS, self.program_source), target)
        return target

    def setUp(self):
        super().setUp()
        self.signer = Signer()
        self.addCleanup(self.signer.cleanup)
        self.work = tempfile.mkdtemp(prefix="win_archives_")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.double = AdoptiumDouble().start()
        self.addCleanup(self.double.stop)
        self.write_settings("service_name=MvtInstall\nstop_timeout_secs=5\n")
        with open(os.path.join(self.folder, "MavroLauncher.jar"), "wb") as f:
            f.write(b"PK launcher jar")
        self.write_policy("api=%s\n" % self.double.api_base)
        self.java = os.path.join(self.folder, "Java")

    def write_policy(self, text):
        folder = os.path.join(self.folder, "backup", "updates")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "java_policy"), "w") as f:
            f.write(text)

    def serve(self, data=None, signature=None, who="trusted", armor=False, name=ARCHIVE,
              sign_extra=(), release_name=RELEASE, **package):
        """Serves an archive (made here unless given) with its signature."""
        path = os.path.join(self.work, name)
        if data is None:
            data = make_zip(path)
        else:
            with open(path, "wb") as f:
                f.write(data)
        if signature is None:
            signature = self.signer.sign(path, who=who, armor=armor, extra=sign_extra)
        self.double.add_file(name, data=data)
        self.double.add_file(name + ".sig", data=signature)
        self.double.set_package(name, release_name=release_name, **package)
        return data

    def console(self, timeout=120):
        background = Background(self.exe, ["console"], self.folder)
        return background.finish(timeout=timeout)


    def wait_until(self, condition, what, timeout=60):
        """Polls `condition` until it holds; fails with the log after `timeout` s."""
        deadline = time.monotonic() + timeout
        while not condition():
            self.assertLess(time.monotonic(), deadline, "no %s:\n%s" % (what, self.log()))
            time.sleep(0.005)

    def java_runs(self, home):
        try:
            with open(os.path.join(home, "bin", "java_double.runs")) as f:
                return int(f.read().strip() or 0)
        except FileNotFoundError:
            return 0

    def leftovers(self):
        """What a failed installation must not leave."""
        return [name for name in ("Java", "Java.download", "Java.unpacking")
                if os.path.exists(os.path.join(self.folder, name))]
