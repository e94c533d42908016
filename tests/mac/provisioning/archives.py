"""Signed archives of a Java home that runs, made at test time (no side
effects on import, so that the benchmark can use them too)."""
import os
import shutil
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "keys"))

from gpg_signer import Signer  # noqa: E402,F401

JDK17 = "/usr/lib/jvm/java-17-openjdk-amd64"

JAVA_WRAPPER = """#!/bin/sh
# bin/java of the test archive: notes where it runs, then runs the JDK's.
if [ -n "$MAC_DOUBLES" ]; then
    printf '%s %s\\n' "$0" "$(cd "$(dirname "$0")/../.." && ls -d Java* | tr '\\n' ' ')" \\
        >> "$MAC_DOUBLES/java.record"
    if [ -e "$MAC_DOUBLES/java.blocks" ]; then mkdir -p "$(pwd)/Java/blocker"; fi
fi
exec {jdk}/bin/java "$@"
"""


def java_home_tree(folder, java_exit=None, payload=0, source=JDK17):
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


