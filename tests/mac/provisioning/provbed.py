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
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scenario"))
sys.path.insert(0, os.path.join(os.environ["LAUNCHER_SOURCE"], "tests", "win"))

import macbed  # noqa: E402  (enters the namespace, mounts its doubles)
from adoptium_double import AdoptiumDouble, make_test_ca, tls_context  # noqa: E402,F401

PROBE = os.environ["MAC_PROBE"]
LAUNCHER_TESTKEY = os.environ["MAC_LAUNCHER_TESTKEY"]
KEYS = os.environ["MAC_TEST_KEYS"]
RELEASE = "jdk-25.0.1+8"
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


class Signer:
    """GnuPG with the test keys: "trusted" is the key of the test build."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="prov_gpg_")
        for who in ("trusted", "other"):
            self.gpg("--import", os.path.join(KEYS, who + ".sec.asc"))

    def gpg(self, *args):
        return subprocess.run(["gpg", "--homedir", self.home, "--batch", "--yes", *args],
                              check=True, capture_output=True)

    def sign(self, path, who="trusted", armor=False):
        out = path + (".asc" if armor else ".sig")
        self.gpg("-u", who + "@test.invalid", *(["--armor"] if armor else []),
                 "--detach-sign", "-o", out, path)
        with open(out, "rb") as f:
            return f.read()

    def cleanup(self):
        shutil.rmtree(self.home, ignore_errors=True)


JAVA_WRAPPER = """#!/bin/sh
# bin/java of the test archive: notes where it runs, then runs the JDK's.
if [ -n "$MAC_DOUBLES" ]; then
    printf '%s %s\\n' "$0" "$(cd "$(dirname "$0")/../.." && ls -d Java* | tr '\\n' ' ')" \\
        >> "$MAC_DOUBLES/java.record"
    if [ -e "$MAC_DOUBLES/java.blocks" ]; then mkdir -p "$(pwd)/Java/blocker"; fi
fi
exec {jdk}/bin/java "$@"
"""


def java_home_tree(folder, java_exit=None, payload=0, source=macbed.JDK17):
    """A Java home whose launcher library and JVM are copies (so that the JVM
    takes this folder as its home) and whose other files link to a JDK.
    bin/java is a wrapper, or a script exiting with java_exit."""
    os.makedirs(os.path.join(folder, "bin"))
    for name in os.listdir(source):
        if name not in ("release", "bin", "lib"):
            os.symlink(os.path.join(source, name), os.path.join(folder, name))
    lib = os.path.join(source, "lib")
    os.makedirs(os.path.join(folder, "lib", "server"))
    for name in os.listdir(lib):
        if name == "server":
            for inner in os.listdir(os.path.join(lib, name)):
                target = os.path.join(lib, name, inner)
                if inner == "libjvm.so":
                    shutil.copy2(target, os.path.join(folder, "lib", name, inner))
                else:
                    os.symlink(target, os.path.join(folder, "lib", name, inner))
        elif name == "libjli.so":
            shutil.copy2(os.path.join(lib, name), os.path.join(folder, "lib", name))
        else:
            os.symlink(os.path.join(lib, name), os.path.join(folder, "lib", name))
    script = (JAVA_WRAPPER.replace("{jdk}", source) if java_exit is None
              else f"#!/bin/sh\nexit {java_exit}\n")
    with open(os.path.join(folder, "bin", "java"), "w") as f:
        f.write(script)
    os.chmod(os.path.join(folder, "bin", "java"), 0o755)
    if payload:
        with open(os.path.join(folder, "lib", "payload.bin"), "wb") as f:
            f.write(os.urandom(payload))
    return folder


def make_archive(path, top="jdk-25.0.1+8-jre", **home):
    """A tar.gz of one top folder holding the Java home."""
    staging = tempfile.mkdtemp(prefix="prov_jre_")
    java_home_tree(os.path.join(staging, top), **home)
    with tarfile.open(path, "w:gz", compresslevel=1) as tar:
        tar.add(os.path.join(staging, top), arcname=top)
    shutil.rmtree(staging)
    return path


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
